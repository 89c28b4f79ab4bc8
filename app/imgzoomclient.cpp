#include "app/imgzoomclient.h"

#include "app/product_logos.h"

#include <QEvent>
#include <QFont>

namespace lumadesk {

namespace {

const QString kDesignedTitle = QStringLiteral("Lumadesk - Anteprima immagine");
const QString kTitlePrefix = QStringLiteral("Lumadesk - Anteprima ");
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
    : QWidget(parent, Qt::Window), m_panel1(new QFrame(this)),
      m_lmdLabel1(new RotatedLabel(kCaption, m_panel1)), m_image2(new ImageView(m_panel1)),
      m_scrollBox1(new QScrollArea(this)), m_scrollContents(new QWidget),
      m_image1(new ImageView(m_scrollContents)) {
    setObjectName("Form_zoom");
    setWindowTitle(kDesignedTitle);
    setFont(PixelFont("Tahoma", 11));
    move(0, 0);
    resize(kClientSize);

    m_panel1->setObjectName("Panel1");
    m_panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_panel1->setLineWidth(1);

    m_lmdLabel1->setObjectName("LMDLabel1");
    m_lmdLabel1->setFont(PixelFont("Verdana", 27));
    m_lmdLabel1->setGeometry(-3, 8, 34, 306);

    m_image2->setObjectName("Image2");
    m_image2->setCentered(true);
    m_image2->setTransparent(true);
    m_image2->setGeometry(-5, 320, 40, 145);
    m_image2->setPicture(LoadProductLogo(kUprightLogoResource));

    m_scrollBox1->setObjectName("ScrollBox1");
    m_scrollBox1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_scrollBox1->setLineWidth(3);
    m_scrollBox1->setWidgetResizable(false);
    m_scrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollBox1->viewport()->installEventFilter(this);

    m_image1->setObjectName("Image1");
    m_image1->setCentered(false);
    m_image1->setTransparent(false);
    m_image1->setGeometry(2, 0, 169, 200);
    m_scrollContents->resize(m_image1->geometry().right() + 1, m_image1->geometry().bottom() + 1);
    m_scrollBox1->setWidget(m_scrollContents);
    // A hidden window gets no resize event: lay it out for its designed size now.
    layoutAreas();
}

void TForm_zoom::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutAreas();
}

// The panel keeps the left edge at full height; the scroll box fills the rest.
void TForm_zoom::layoutAreas() {
    m_panel1->setGeometry(0, 0, kPanelWidth, height());
    m_scrollBox1->setGeometry(kPanelWidth, 0, width() - kPanelWidth, height());
}

bool TForm_zoom::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scrollBox1->viewport() && event->type() == QEvent::Resize) {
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
    const int width = m_scrollBox1->viewport()->width();
    const int height = m_image1->height();
    m_image1->setGeometry(0, 0, width, height);
    m_scrollContents->resize(width, height);
}

void TForm_zoom::ShowZoom(const Picture& picture, const std::optional<QString>& selectedEntry) {
    m_image1->setPicture(picture);
    m_imageTopAligned = true;
    m_image1->resize(m_image1->width(), picture.isEmpty() ? 0 : picture.height());
    layoutImage();
    setWindowTitle(selectedEntry ? kTitlePrefix + *selectedEntry : kDesignedTitle);
    show();
    raise();
    activateWindow();
}

} // namespace lumadesk
