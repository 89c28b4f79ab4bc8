#include "app/fClient.h"

#include "app/artwork.h"
#include "app/error_box.h"
#include "app/panel_application.h"
#include "app/qt_message_boxes.h"
#include "app/tray_click.h"
#include "app/window_geometry.h"
#include "app/window_placement.h"
#include "app/worker_operation_runner.h"
#include "base/failure.h"
#include "base/program_folder.h"

#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdint>

#include "app/image_view.h"
#include "app/imgzoomclient.h"
#include "app/preview.h"
#include "picture/decoders.h"
#include "picture/jpeg_picture.h"

using namespace lumadesk;

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Labels size themselves to their text: a substitute for the designed font may be wider.
    place.setWidth(std::max(place.width(), label->sizeHint().width()));
    label->setGeometry(place);
    return label;
}

QPushButton* MakePictureButton(QWidget* parent, const char* name, const QString& picture,
                               int pictureSize, const QString& tooltip, QRect place) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    button->setIcon(ArtworkIcon(picture, pictureSize));
    button->setIconSize(QSize(pictureSize, pictureSize));
    button->setToolTip(tooltip);
    // The picture says nothing to a screen reader; the tooltip does.
    button->setAccessibleName(tooltip);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, QRect place) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(place);
    return edit;
}

// Enter or Return, on the main keys or the keypad, typed rather than held down.
bool IsEnterPress(const QEvent& event) {
    if (event.type() != QEvent::KeyPress) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && !key.isAutoRepeat() &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

ImageView* MakeImageView(QWidget* parent, const char* name, QRect place, const QString& logo) {
    auto* view = new ImageView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setGeometry(place);
    view->setCentered(true);
    view->setTransparent(true);
    QFile file(logo);
    if (file.open(QIODevice::ReadOnly)) {
        view->setPicture(Picture(DecodeGif(file.readAll())));
    }
    return view;
}

} // namespace

TfrmClient::TfrmClient(QWidget* parent, Seams seams)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_ownBoxes(seams.boxes ? nullptr : std::make_unique<QtMessageBoxes>()),
      m_ownRunner(seams.runner ? nullptr : std::make_unique<WorkerOperationRunner>()),
      m_trayAvailable(seams.trayAvailable),
      m_model(seams.runner ? *seams.runner : *m_ownRunner, seams.boxes ? *seams.boxes : *m_ownBoxes,
              *this, seams.programFolder ? *seams.programFolder : ProgramFolder()) {
    setObjectName(QStringLiteral("frmClient"));
    setWindowTitle(QStringLiteral("ORVEX Lumadesk"));
    setWindowIcon(ScannerIcon());
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Created at its designed height; the creation step closes the options area.
    m_placement = new WindowPlacement(*this, kClientWidth, m_model.outerHeight());
    // Tested once, here on the window thread; the preview's loads read it from their worker.
    ScreenColourDepth();
    buildControls();
    bindEvents();
}

TfrmClient::~TfrmClient() = default;

void TfrmClient::buildControls() {
    m_label1 = MakeLabel(this, "Label1", QStringLiteral("Lista immagini acquisite sul server"),
                         {8, 8, 158, 13});
    m_lstAvailableImages = new QListWidget(this);
    m_lstAvailableImages->setObjectName(QStringLiteral("lstAvailableImages"));
    m_lstAvailableImages->setGeometry(8, 24, 305, 205);
    m_lstAvailableImages->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstAvailableImages->setAccessibleName(m_label1->text());
    m_label3 = MakeLabel(this, "Label3", QStringLiteral("Anteprima immagine"), {322, 5, 94, 13});

    m_bevel1 = new QFrame(this);
    m_bevel1->setObjectName(QStringLiteral("Bevel1"));
    m_bevel1->setGeometry(322, 24, 265, 181);
    m_bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_imgMain = MakeImageView(this, "imgMain", {325, 29, 258, 170},
                              QStringLiteral(":/logos/preview_logo.gif"));
    m_imgMain->setToolTip(QStringLiteral("Doppio click per lo zoom del doclumento"));
    m_imgMain->setAccessibleName(m_imgMain->toolTip());
    m_image1 = MakeImageView(this, "Image1", {325, 205, 100, 27},
                             QStringLiteral(":/logos/small_logo.gif"));
    m_image1->setAccessibleName(QStringLiteral("Logo ORVEX Lumadesk"));

    m_bitBtn6 = MakePictureButton(this, "BitBtn6", QStringLiteral("options"), 32,
                                  QStringLiteral("Apre/Chiude opzioni Lumadesk"), {8, 235, 58, 42});
    m_bitBtn2 =
        MakePictureButton(this, "BitBtn2", QStringLiteral("refresh"), 32,
                          QStringLiteral("Aggiorna lista immagini dal server"), {72, 235, 50, 41});
    m_bitBtn1 = MakePictureButton(this, "BitBtn1", QStringLiteral("scanner"), 48,
                                  QStringLiteral("Richiede una nuova scansione di un documento"),
                                  {144, 235, 90, 42});
    m_bitBtn3 = MakePictureButton(this, "BitBtn3", QStringLiteral("fetch"), 32,
                                  QStringLiteral("Preleva dal server immagine selezionata"),
                                  {264, 235, 49, 41});
    m_bitBtn4 = MakePictureButton(this, "BitBtn4", QStringLiteral("tray"), 32,
                                  QStringLiteral("Iconizza sulla barra"), {451, 235, 58, 42});
    m_bitBtn7 = MakePictureButton(this, "BitBtn7", QStringLiteral("exit"), 24,
                                  QStringLiteral("Chiude Lumadesk"), {529, 235, 58, 42});
    m_bitBtn7->setText(QStringLiteral("&"));

    m_groupBox2 = new QGroupBox(QStringLiteral("Connessione  ORVEX Lumahost"), this);
    m_groupBox2->setObjectName(QStringLiteral("GroupBox2"));
    m_groupBox2->setGeometry(8, 301, 193, 105);
    QLabel* label2 = MakeLabel(m_groupBox2, "Label2", QStringLiteral("Server"), {46, 20, 31, 13});
    m_edtServerHost = MakeEdit(m_groupBox2, "edtServerHost",
                               QString::fromStdString(m_model.settings().host), {83, 20, 91, 21});
    QLabel* label4 = MakeLabel(m_groupBox2, "Label4", QStringLiteral("Porta"), {52, 47, 25, 13});
    m_edtServerPort =
        MakeEdit(m_groupBox2, "edtServerPort", QString::fromStdString(m_model.settings().portText),
                 {84, 47, 37, 21});
    QLabel* label5 =
        MakeLabel(m_groupBox2, "Label5", QStringLiteral("ID Postazione"), {12, 74, 66, 13});
    m_edit1 = MakeEdit(m_groupBox2, "Edit1",
                       QString::fromStdString(m_model.settings().workstationId), {87, 74, 91, 21});

    // Screen readers name each field after its label.
    for (const auto& [label, field] :
         {std::pair{label2, m_edtServerHost}, std::pair{label4, m_edtServerPort},
          std::pair{label5, m_edit1}}) {
        label->setBuddy(field);
        field->setAccessibleName(label->text());
    }
    m_groupBox2->setAccessibleName(m_groupBox2->title());

    m_groupBox1 = new QGroupBox(QStringLiteral("Log"), this);
    m_groupBox1->setObjectName(QStringLiteral("GroupBox1"));
    m_groupBox1->setGeometry(312, 298, 273, 105);
    m_memo1 = new QPlainTextEdit(m_groupBox1);
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_memo1->setGeometry(3, 16, 262, 86);
    m_memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo1->setTabChangesFocus(true);
    m_memo1->setAccessibleName(m_groupBox1->title());
    m_groupBox1->setAccessibleName(m_groupBox1->title());

    m_trayIcon = new QSystemTrayIcon(windowIcon(), this); // the same scanner
    m_trayIcon->setObjectName(QStringLiteral("JvTrayIcon1"));
    m_trayIcon->setToolTip(QStringLiteral("ORVEX Lumadesk"));

    QWidget* const focusOrder[] = {
        m_lstAvailableImages, m_bitBtn6,       m_bitBtn7, m_bitBtn1, m_bitBtn2, m_bitBtn3, m_memo1,
        m_edtServerHost,      m_edtServerPort, m_edit1,   m_bitBtn4};
    for (std::size_t i = 1; i < std::size(focusOrder); ++i) {
        setTabOrder(focusOrder[i - 1], focusOrder[i]);
    }
}

void TfrmClient::bindEvents() {
    connect(m_bitBtn1, &QPushButton::clicked, this, &TfrmClient::BitBtn1Click);
    connect(m_bitBtn2, &QPushButton::clicked, this, &TfrmClient::BitBtn2Click);
    connect(m_bitBtn3, &QPushButton::clicked, this, &TfrmClient::BitBtn3Click);
    connect(m_bitBtn4, &QPushButton::clicked, this, &TfrmClient::BitBtn4Click);
    connect(m_bitBtn6, &QPushButton::clicked, this, &TfrmClient::BitBtn6Click);
    connect(m_bitBtn7, &QPushButton::clicked, this, &TfrmClient::BitBtn7Click);
    // The icon reports a click at the button's release, wherever the tray lets us see it.
    connect(new TrayClickAtRelease(m_trayIcon), &TrayClickAtRelease::clicked, this,
            &TfrmClient::JvTrayIcon1Click);
    // Enter clicks the focused button as space does, while no button is the window's default.
    for (QPushButton* button : {m_bitBtn1, m_bitBtn2, m_bitBtn3, m_bitBtn4, m_bitBtn6, m_bitBtn7}) {
        button->installEventFilter(this);
    }
    // A double click anywhere on the list, on an entry or not.
    m_lstAvailableImages->viewport()->installEventFilter(this);

    connect(m_edtServerHost, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model.settings().host = text.toStdString(); });
    connect(m_edtServerPort, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model.settings().portText = text.toStdString(); });
    connect(m_edit1, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model.settings().workstationId = text.toStdString(); });
    connect(m_lstAvailableImages, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_lstAvailableImages->selectedItems();
        m_model.select(selected.isEmpty() ? std::nullopt
                                          : std::optional<std::size_t>(
                                                m_lstAvailableImages->row(selected.front())));
    });

    connect(m_imgMain, &ImageView::doubleClicked, this, &TfrmClient::imgMainDblClick);
    // A picture that fails while it is drawn reports once, after the painting has ended.
    connect(m_imgMain, &ImageView::drawFailed, this,
            [](const QString& message) { ShowErrorBox(message.toStdString()); });

    m_model.setCallbacks({
        .imageListChanged = [this] { showImageList(); },
        .logLineAdded = [this](const std::string& line) { appendLogLine(line); },
        .loadPreview = [this](const std::filesystem::path& file) { return loadPreview(file); },
    });
}

void TfrmClient::FormCreate() {
    m_model.formCreate();
}

void TfrmClient::BitBtn1Click() {
    m_model.requestScan();
}
void TfrmClient::BitBtn2Click() {
    m_model.refreshImageList();
}
void TfrmClient::BitBtn3Click() {
    m_model.fetchSelectedImage();
}
void TfrmClient::lstAvailableImagesDblClick() {
    m_model.fetchSelectedImage();
}
void TfrmClient::BitBtn4Click() {
    m_model.hideToTray();
}
void TfrmClient::BitBtn6Click() {
    m_model.toggleOptions();
}
void TfrmClient::BitBtn7Click() {
    m_model.exitWithConfirmation();
}

void TfrmClient::JvTrayIcon1Click(QSystemTrayIcon::ActivationReason) {
    // Every button restores, so which one it was does not matter.
    m_model.restoreFromTray();
}

void TfrmClient::imgMainDblClick() {
    if (m_zoomWindow == nullptr) {
        return;
    }
    const std::optional<std::string> entry = m_model.selectedEntryText();
    m_zoomWindow->ShowZoom(m_imgMain->picture(),
                           entry ? std::optional<QString>(QString::fromStdString(*entry))
                                 : std::nullopt);
}

void TfrmClient::showImageList() {
    m_lstAvailableImages->clear();
    for (const std::string& entry : m_model.imageTexts()) {
        m_lstAvailableImages->addItem(QString::fromStdString(entry));
    }
    m_lstAvailableImages->clearSelection();
}

void TfrmClient::appendLogLine(const std::string& line) {
    // Every line ends with a line break, as the operator's own typing may not.
    QTextCursor cursor(m_memo1->document());
    cursor.movePosition(QTextCursor::End);
    const QString text = m_memo1->toPlainText();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) {
        cursor.insertBlock();
    }
    cursor.insertText(QString::fromStdString(line));
    cursor.insertBlock();
}

std::function<void()> TfrmClient::loadPreview(const std::filesystem::path& storedFile) const {
    // Runs on the operation's worker: the window keeps painting while a large scan decodes.
    auto picture = std::make_shared<const Picture>(LoadPreviewPictureAhead(storedFile.string()));
    return [this, picture] { m_imgMain->setPicture(*picture); };
}

bool TfrmClient::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_lstAvailableImages->viewport() &&
        event->type() == QEvent::MouseButtonDblClick) {
        // The left button's double click only; the others do what the list does with them.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
            return QWidget::eventFilter(watched, event);
        }
        lstAvailableImagesDblClick();
        return true;
    }
    if (IsEnterPress(*event)) {
        if (auto* button = qobject_cast<QPushButton*>(watched); button && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Window actions

bool TfrmClient::trayAvailable() const {
    return m_trayAvailable ? *m_trayAvailable : QSystemTrayIcon::isSystemTrayAvailable();
}

void TfrmClient::applyOuterHeight(int designedOuterHeight) {
    m_placement->setOuterHeight(designedOuterHeight);
}

void TfrmClient::hideWindow() {
    m_placement->rememberPlace();
    hide();
}

void TfrmClient::minimiseWindow() {
    showMinimized();
}

void TfrmClient::restoreWindow() {
    show();
    m_placement->restorePlace();
    raise();
    activateWindow();
}

void TfrmClient::showTrayIcon() {
    m_trayIcon->show();
}

void TfrmClient::hideTrayIcon() {
    // Hiding the icon inside its own activation report crashes Qt 6.4: let the report end.
    QMetaObject::invokeMethod(m_trayIcon, &QSystemTrayIcon::hide, Qt::QueuedConnection);
}

void TfrmClient::requestTerminate() {
    RequestTerminate();
}

// Window events

void TfrmClient::closeEvent(QCloseEvent* event) {
    // A close from the window system ends the program without asking.
    event->accept();
    RequestTerminate();
}

bool TfrmClient::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // X11 window managers announce the frame's sizes in a property of the window, often only
    // after the window is first exposed.
    constexpr std::uint8_t kX11PropertyNotify = 28;
    if (eventType == "xcb_generic_event_t" &&
        (*static_cast<const std::uint8_t*>(message) & 0x7f) == kX11PropertyNotify) {
        m_placement->frameMayHaveChanged();
    }
    return QWidget::nativeEvent(eventType, message, result);
}
