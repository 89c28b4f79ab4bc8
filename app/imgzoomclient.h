#pragma once

#include "app/image_view.h"
#include "app/rotated_label.h"

#include <QFrame>
#include <QScrollArea>
#include <QWidget>
#include <optional>

namespace lumadesk {

// The zoom window: the preview's picture at its own size, scrolling vertically, with
// the product's caption and upright logo on the left. Filled and shown only by the
// main window's double-click on the preview.
class TForm_zoom : public QWidget {
    Q_OBJECT
public:
    explicit TForm_zoom(QWidget* parent = nullptr);

    QFrame* sidePanel() const { return m_sidePanel; }
    RotatedLabel* caption() const { return m_caption; }
    ImageView* logo() const { return m_logo; }
    QScrollArea* scrollBox() const { return m_scrollBox; }
    ImageView* page() const { return m_page; }

    // Copies the picture (sharing its decoded bitmap), aligns the page to the top at the
    // picture's height, titles the window after the selected entry and brings it up.
    // Without a selected entry there is nothing to name: the window opens anyway, under
    // its designed title "Lumadesk - Anteprima immagine".
    void ShowZoom(const Picture& picture, const std::optional<QString>& selectedEntry);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutAreas();
    void layoutImage();

    QFrame* m_sidePanel;
    RotatedLabel* m_caption;
    ImageView* m_logo;
    QScrollArea* m_scrollBox;
    QWidget* m_scrollContents;
    ImageView* m_page;
    bool m_imageTopAligned = false;
};

} // namespace lumadesk
