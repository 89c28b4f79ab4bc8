#include "app/imgzoomclient.h"

#include "app/product_logos.h"

#include <QEvent>
#include <QFont>

namespace lumadesk {

namespace {

const QString kDesignedTitle = QStringLiteral("Lumadesk - Anteprima immagine");
const QString kTitlePrefix = QStringLiteral("Lumadesk - Anteprima ");
const QString kAnonymousPicture = QStringLiteral("Anteprima immagine");
const QString kCaption = QStringLiteral("Documenti  digitali     ");
constexpr int kPanelWidth = 35;
constexpr QSize kClientSize(575, 544);

QFont PixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

TForm_zoom::TForm_zoom(QWidget* parent)
    : QWidget(parent, Qt::Window), m_sidePanel(new QFrame(this)),
      m_caption(new RotatedLabel(kCaption, m_sidePanel)), m_logo(new ImageView(m_sidePanel)),
      m_scrollBox(new QScrollArea(this)), m_scrollContents(new QWidget),
      m_page(new ImageView(m_scrollContents)) {
    setObjectName("Form_zoom");
    setWindowTitle(kDesignedTitle);
    // Taskbars that label a window's button with its icon name show the caption there too.
    setWindowIconText(kDesignedTitle);
    setFont(PixelFont("Tahoma", 11));
    move(0, 0);
    resize(kClientSize);

    m_sidePanel->setObjectName("Panel1");
    m_sidePanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_sidePanel->setLineWidth(1);
    m_sidePanel->setAccessibleName(kCaption.simplified());

    m_caption->setObjectName("LMDLabel1");
    m_caption->setFont(PixelFont("Verdana", 27));
    m_caption->setGeometry(-3, 8, 34, 306);
    m_caption->setAccessibleName(kCaption.simplified());

    m_logo->setObjectName("Image2");
    m_logo->setCentered(true);
    m_logo->setTransparent(true);
    m_logo->setGeometry(-5, 320, 40, 145);
    m_logo->setPicture(LoadProductLogo(kUprightLogoResource));
    m_logo->setAccessibleName(QStringLiteral("Logo ORVEX Lumadesk"));

    m_scrollBox->setObjectName("ScrollBox1");
    m_scrollBox->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_scrollBox->setLineWidth(3);
    m_scrollBox->setWidgetResizable(false);
    m_scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollBox->viewport()->installEventFilter(this);
    m_scrollBox->setAccessibleName(QStringLiteral("Immagine ingrandita"));

    m_page->setObjectName("Image1");
    m_page->setCentered(false);
    m_page->setTransparent(false);
    // A scan or a chart of thousands of pixels is shown a part at a time: drawn on demand.
    m_page->setDrawnInTiles(true);
    m_page->setGeometry(2, 0, 169, 200);
    m_scrollContents->resize(m_page->geometry().right() + 1, m_page->geometry().bottom() + 1);
    m_scrollBox->setWidget(m_scrollContents);
    // A hidden window gets no resize event: lay it out for its designed size now.
    layoutAreas();
}

void TForm_zoom::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutAreas();
}

// The panel keeps the left edge at full height; the scroll box fills the rest.
void TForm_zoom::layoutAreas() {
    m_sidePanel->setGeometry(0, 0, kPanelWidth, height());
    m_scrollBox->setGeometry(kPanelWidth, 0, width() - kPanelWidth, height());
}

bool TForm_zoom::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scrollBox->viewport() && event->type() == QEvent::Resize) {
        layoutImage();
    }
    return QWidget::eventFilter(watched, event);
}

// A top-aligned image takes the scroll box's full client width and adds nothing to the
// horizontal range: a wider picture is cut at the right, a taller one scrolls.
void TForm_zoom::layoutImage() {
    if (!m_imageTopAligned) {
        return;
    }
    const int width = m_scrollBox->viewport()->width();
    const int height = m_page->height();
    m_page->setGeometry(0, 0, width, height);
    m_scrollContents->resize(width, height);
}

void TForm_zoom::ShowZoom(const Picture& picture, const std::optional<QString>& selectedEntry) {
    m_page->setPicture(picture);
    m_imageTopAligned = true;
    m_page->resize(m_page->width(), picture.isEmpty() ? 0 : picture.height());
    layoutImage();
    setWindowTitle(selectedEntry ? kTitlePrefix + *selectedEntry : kDesignedTitle);
    setWindowIconText(windowTitle());
    // A screen reader names the picture after the entry it shows.
    m_page->setAccessibleName(selectedEntry ? *selectedEntry : kAnonymousPicture);
    show();
    raise();
    activateWindow();
}

} // namespace lumadesk
