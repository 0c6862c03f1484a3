#pragma once
// The chooser of one picture file (an image for the feedback, a new avatar): the program's file
// dialog, opening in the folder a picture was last taken from, and the read of the chosen file.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The chosen file, or none when the chooser was cancelled or `parent` went away. `nameFilter` is
// a dialog filter such as "图片 (*.png *.jpg)".
QCoro::Task<std::optional<QString>> choosePictureFile(QWidget *parent, QString title, QString nameFilter);

// The chosen file's bytes, read off the UI thread under the file rules (regular_file.h): a link
// the user chose is followed; a FIFO, a device or a folder, and a file over `maxBytes`, throw
// regular_file::Error without waiting or reading. None when the file is gone.
QCoro::Task<std::optional<QByteArray>> readPictureFile(QString path, qint64 maxBytes);
