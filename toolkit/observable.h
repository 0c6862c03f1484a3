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

    // Takes the other's value as setValue does: this stays the same object, with its listeners. So
    // a state value holding observables is reset by one assignment of a fresh one (process_reset.h).
    // noexcept: a listener that throws would cross the signal, which Qt does not allow anyway.
    ObservableValue &operator=(ObservableValue &&other) noexcept
    {
        setValue(std::move(other.value_));
        return *this;
    }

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
