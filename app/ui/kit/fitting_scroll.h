#pragma once
// A scrolling area on white as tall as its content wants.

class QScrollArea;
class QWidget;

// A dialog holding it is as tall as its content, and it scrolls only when the window is too small.
QScrollArea *fittingScroll(QWidget *content);
