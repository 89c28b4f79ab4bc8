#include "app/fClient.h"

#include "app/application_title.h"
#include "app/artwork.h"
#include "app/error_box.h"
#include "app/frame_hints.h"
#include "app/image_list_input.h"
#include "app/log_announcer.h"
#include "app/panel_application.h"
#include "app/preview_zoom_access.h"
#include "app/qt_message_boxes.h"
#include "app/tray_click.h"
#include "app/tray_hiding.h"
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
#include <QShowEvent>
#include <algorithm>
#include <cstdint>

#include "app/image_view.h"
#include "app/imgzoomclient.h"
#include "app/preview.h"
#include "picture/decoders.h"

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
    // The caption is in the title bar; the icon name (_NET_WM_ICON_NAME on X11) is what
    // libwnck's taskbars (MATE, GNOME Flashback) write on the window's button.
    setWindowIconText(QString::fromUtf8(kApplicationTitle.data(), kApplicationTitle.size()));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Created at its designed height; the creation step closes the options area.
    m_placement = new WindowPlacement(*this, kClientWidth, m_model.outerHeight());
    m_trayHiding = new TrayHiding(*this);
    // Read here on the window thread; the preview's loads decode for it on their worker.
    m_previewScreenDepth = ScreenDepthOf(*this);
    buildControls();
    bindEvents();
}

TfrmClient::~TfrmClient() = default;

void TfrmClient::buildControls() {
    m_imageListLabel = MakeLabel(
        this, "Label1", QStringLiteral("Lista immagini acquisite sul server"), {8, 8, 158, 13});
    m_lstAvailableImages = new QListWidget(this);
    m_lstAvailableImages->setObjectName(QStringLiteral("lstAvailableImages"));
    m_lstAvailableImages->setGeometry(8, 24, 305, 205);
    m_lstAvailableImages->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstAvailableImages->setAccessibleName(m_imageListLabel->text());
    m_previewLabel =
        MakeLabel(this, "Label3", QStringLiteral("Anteprima immagine"), {322, 5, 94, 13});

    m_previewFrame = new QFrame(this);
    m_previewFrame->setObjectName(QStringLiteral("Bevel1"));
    m_previewFrame->setGeometry(322, 24, 265, 181);
    m_previewFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_imgMain = MakeImageView(this, "imgMain", {325, 29, 258, 170},
                              QStringLiteral(":/logos/preview_logo.gif"));
    m_imgMain->setToolTip(QStringLiteral("Doppio click per lo zoom del doclumento"));
    m_imgMain->setAccessibleName(m_imgMain->toolTip());
    m_logo = MakeImageView(this, "Image1", {325, 205, 100, 27},
                           QStringLiteral(":/logos/small_logo.gif"));
    m_logo->setAccessibleName(QStringLiteral("Logo ORVEX Lumadesk"));

    m_optionsButton =
        MakePictureButton(this, "BitBtn6", QStringLiteral("options"), 32,
                          QStringLiteral("Apre/Chiude opzioni Lumadesk"), {8, 235, 58, 42});
    m_refreshButton =
        MakePictureButton(this, "BitBtn2", QStringLiteral("refresh"), 32,
                          QStringLiteral("Aggiorna lista immagini dal server"), {72, 235, 50, 41});
    m_scanButton = MakePictureButton(this, "BitBtn1", QStringLiteral("scanner"), 48,
                                     QStringLiteral("Richiede una nuova scansione di un documento"),
                                     {144, 235, 90, 42});
    m_fetchButton = MakePictureButton(this, "BitBtn3", QStringLiteral("fetch"), 32,
                                      QStringLiteral("Preleva dal server immagine selezionata"),
                                      {264, 235, 49, 41});
    m_trayButton = MakePictureButton(this, "BitBtn4", QStringLiteral("tray"), 32,
                                     QStringLiteral("Iconizza sulla barra"), {451, 235, 58, 42});
    m_exitButton = MakePictureButton(this, "BitBtn7", QStringLiteral("exit"), 24,
                                     QStringLiteral("Chiude Lumadesk"), {529, 235, 58, 42});
    m_exitButton->setText(QStringLiteral("&"));

    m_connectionBox = new QGroupBox(QStringLiteral("Connessione  ORVEX Lumahost"), this);
    m_connectionBox->setObjectName(QStringLiteral("GroupBox2"));
    m_connectionBox->setGeometry(8, 301, 193, 105);
    QLabel* hostLabel =
        MakeLabel(m_connectionBox, "Label2", QStringLiteral("Server"), {46, 20, 31, 13});
    m_edtServerHost = MakeEdit(m_connectionBox, "edtServerHost",
                               QString::fromStdString(m_model.settings().host), {83, 20, 91, 21});
    QLabel* portLabel =
        MakeLabel(m_connectionBox, "Label4", QStringLiteral("Porta"), {52, 47, 25, 13});
    m_edtServerPort =
        MakeEdit(m_connectionBox, "edtServerPort",
                 QString::fromStdString(m_model.settings().portText), {84, 47, 37, 21});
    QLabel* workstationLabel =
        MakeLabel(m_connectionBox, "Label5", QStringLiteral("ID Postazione"), {12, 74, 66, 13});
    m_edtWorkstationId =
        MakeEdit(m_connectionBox, "Edit1", QString::fromStdString(m_model.settings().workstationId),
                 {87, 74, 91, 21});

    // Screen readers name each field after its label.
    for (const auto& [label, field] :
         {std::pair{hostLabel, m_edtServerHost}, std::pair{portLabel, m_edtServerPort},
          std::pair{workstationLabel, m_edtWorkstationId}}) {
        label->setBuddy(field);
        field->setAccessibleName(label->text());
    }
    m_connectionBox->setAccessibleName(m_connectionBox->title());

    m_logBox = new QGroupBox(QStringLiteral("Log"), this);
    m_logBox->setObjectName(QStringLiteral("GroupBox1"));
    m_logBox->setGeometry(312, 298, 273, 105);
    m_log = new QPlainTextEdit(m_logBox);
    m_log->setObjectName(QStringLiteral("Memo1"));
    m_log->setGeometry(3, 16, 262, 86);
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_log->setTabChangesFocus(true);
    m_log->setAccessibleName(m_logBox->title());
    m_logAnnouncer = new LogAnnouncer(*m_log);
    m_logBox->setAccessibleName(m_logBox->title());

    m_trayIcon = new QSystemTrayIcon(windowIcon(), this); // the same scanner
    m_trayIcon->setObjectName(QStringLiteral("JvTrayIcon1"));
    m_trayIcon->setToolTip(QStringLiteral("ORVEX Lumadesk"));

    QWidget* const focusOrder[] = {
        m_lstAvailableImages, m_optionsButton,    m_exitButton, m_scanButton,
        m_refreshButton,      m_fetchButton,      m_log,        m_edtServerHost,
        m_edtServerPort,      m_edtWorkstationId, m_trayButton};
    for (std::size_t i = 1; i < std::size(focusOrder); ++i) {
        setTabOrder(focusOrder[i - 1], focusOrder[i]);
    }
}

void TfrmClient::bindEvents() {
    connect(m_scanButton, &QPushButton::clicked, this, &TfrmClient::requestScan);
    connect(m_refreshButton, &QPushButton::clicked, this, &TfrmClient::refreshImageList);
    connect(m_fetchButton, &QPushButton::clicked, this, &TfrmClient::fetchSelectedImage);
    connect(m_trayButton, &QPushButton::clicked, this, &TfrmClient::hideToTray);
    connect(m_optionsButton, &QPushButton::clicked, this, &TfrmClient::toggleOptions);
    connect(m_exitButton, &QPushButton::clicked, this, &TfrmClient::exitWithConfirmation);
    // The icon reports a click at the button's release, wherever the tray lets us see it.
    connect(new TrayClickAtRelease(m_trayIcon), &TrayClickAtRelease::clicked, this,
            &TfrmClient::restoreFromTray);
    // Enter clicks the focused button as space does, while no button is the window's default.
    for (QPushButton* button : {m_scanButton, m_refreshButton, m_fetchButton, m_trayButton,
                                m_optionsButton, m_exitButton}) {
        button->installEventFilter(this);
    }
    // A double click anywhere on the list, on an entry or not.
    m_lstAvailableImages->viewport()->installEventFilter(this);
    connect(new ImageListInput(*m_lstAvailableImages), &ImageListInput::entryChosen, this,
            &TfrmClient::lstAvailableImagesDblClick);

    connect(m_edtServerHost, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model.settings().host = text.toStdString(); });
    connect(m_edtServerPort, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model.settings().portText = text.toStdString(); });
    connect(m_edtWorkstationId, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model.settings().workstationId = text.toStdString(); });
    connect(m_lstAvailableImages, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_lstAvailableImages->selectedItems();
        m_model.select(selected.isEmpty() ? std::nullopt
                                          : std::optional<std::size_t>(
                                                m_lstAvailableImages->row(selected.front())));
    });

    connect(m_imgMain, &ImageView::doubleClicked, this, &TfrmClient::imgMainDblClick);
    OfferZoomWithoutMouse(*this, *m_imgMain);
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

void TfrmClient::requestScan() {
    m_model.requestScan();
}
void TfrmClient::refreshImageList() {
    m_model.refreshImageList();
}
void TfrmClient::fetchSelectedImage() {
    m_model.fetchSelectedImage();
}
void TfrmClient::lstAvailableImagesDblClick() {
    m_model.fetchSelectedImage();
}
void TfrmClient::hideToTray() {
    m_model.hideToTray();
}
void TfrmClient::toggleOptions() {
    m_model.toggleOptions();
}
void TfrmClient::exitWithConfirmation() {
    m_model.exitWithConfirmation();
}

void TfrmClient::restoreFromTray(QSystemTrayIcon::ActivationReason) {
    // Every button restores, so which one it was does not matter.
    m_model.restoreFromTray();
}

void TfrmClient::setZoomWindow(TForm_zoom* zoomWindow) {
    disconnect(m_zoomFailures);
    m_zoomWindow = zoomWindow;
    if (m_zoomWindow == nullptr) {
        return;
    }
    // The zoom window draws what the preview did not decode: a failure met there is reported
    // like the preview's, once, after the painting.
    m_zoomFailures = connect(m_zoomWindow->page(), &ImageView::drawFailed, this,
                             [](const QString& message) { ShowErrorBox(message.toStdString()); });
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
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    const QString text = m_log->toPlainText();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) {
        cursor.insertBlock();
    }
    cursor.insertText(QString::fromStdString(line));
    cursor.insertBlock();
    // The log has no scroll bars: like a memo, it brings its caret, after the new line, into view.
    m_log->moveCursor(QTextCursor::End);
    m_log->ensureCursorVisible();
    m_logAnnouncer->announce(QString::fromStdString(line));
}

std::function<void()> TfrmClient::loadPreview(const std::filesystem::path& storedFile) const {
    // Runs on the operation's worker: the window keeps painting while a large scan decodes.
    auto picture = std::make_shared<const Picture>(
        LoadPreviewPictureAhead(storedFile.string(), m_previewScreenDepth));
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
    m_trayHiding->hideWindow();
}

void TfrmClient::minimiseWindow() {
    showMinimized();
}

void TfrmClient::restoreWindow() {
    m_trayHiding->showWindow();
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

void TfrmClient::showEvent(QShowEvent* event) {
    // Sent before the window is mapped, so the window manager frames it as asked from the start.
    AskForTitleOnlyFrame(*this);
    QWidget::showEvent(event);
}

void TfrmClient::changeEvent(QEvent* event) {
    // Minimised for a notice, the window has a taskbar entry: brought back through it, it is
    // back from the tray, and the icon goes.
    if (event->type() == QEvent::WindowStateChange && !isMinimized() &&
        m_trayHiding->minimisedForNotice()) {
        m_model.restoreFromTray();
    }
    QWidget::changeEvent(event);
}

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
