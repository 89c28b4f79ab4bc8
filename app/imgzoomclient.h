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

    QFrame* Panel1() const { return m_panel1; }
    RotatedLabel* LMDLabel1() const { return m_lmdLabel1; }
    ImageView* Image2() const { return m_image2; }
    QScrollArea* ScrollBox1() const { return m_scrollBox1; }
    ImageView* Image1() const { return m_image1; }

    // Copies the picture (sharing its decoded bitmap), aligns Image1 to the top at the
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

    QFrame* m_panel1;
    RotatedLabel* m_lmdLabel1;
    ImageView* m_image2;
    QScrollArea* m_scrollBox1;
    QWidget* m_scrollContents;
    ImageView* m_image1;
    bool m_imageTopAligned = false;
};

} // namespace lumadesk
