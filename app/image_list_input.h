#pragma once

#include <QObject>

class QListWidget;
class QWidget;

namespace lumadesk {

// The image list's mouse and keyboard, where they differ from Qt's list view: a click on the
// blank space below the entries only takes the focus and keeps the selection, as a Windows
// list box does, so a double click there fetches the selected entry; Enter on a selected
// entry chooses it, as the double click does.
class ImageListInput : public QObject {
    Q_OBJECT
public:
    explicit ImageListInput(QListWidget& list);

signals:
    void entryChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool onBlank(const QEvent& event) const;

    QListWidget& m_list;
    // Kept from the start: while the list is destroyed, its children still send events here,
    // and the list can no longer be asked for its viewport.
    QWidget* m_viewport;
    // A button went down on the blank space: its drag selects nothing either.
    bool m_blankPress = false;
};

} // namespace lumadesk
