#pragma once
// The chooser of one picture file (an image for the feedback, a new avatar): the program's file
// dialog, opening in the folder a picture was last taken from.

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The chosen file, or none when the chooser was cancelled or `parent` went away. `nameFilter` is
// a dialog filter such as "图片 (*.png *.jpg)".
QCoro::Task<std::optional<QString>> choosePictureFile(QWidget *parent, QString title, QString nameFilter);
