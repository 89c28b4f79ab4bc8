#pragma once

#include <QWidget>

namespace lumadesk {

// A caption turned by 90 degrees, reading upward from the bottom of the label, on a
// transparent background without frame.
class RotatedLabel : public QWidget {
    Q_OBJECT
public:
    explicit RotatedLabel(const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace lumadesk
