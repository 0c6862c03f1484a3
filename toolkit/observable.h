#pragma once
// Observable models: a model notifies after every change and views refresh from it.

#include <QObject>

#include <utility>

namespace toolkit {

class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Called by the model after each change it makes.
    void notifyListeners() { emit changed(); }

signals:
    void changed();
};

// One shared value; setting an equal value notifies nobody.
template <typename T>
class ObservableValue : public ChangeNotifier {
public:
    explicit ObservableValue(T initial = T{}, QObject *parent = nullptr)
        : ChangeNotifier(parent), value_(std::move(initial))
    {}

    const T &value() const { return value_; }

    void setValue(T value)
    {
        if (value_ == value)
            return;
        value_ = std::move(value);
        notifyListeners();
    }

private:
    T value_;
};

}  // namespace toolkit
