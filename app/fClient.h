#pragma once

#include "app/main_window_model.h"
#include "app/panel_seams.h"
#include "picture/decoders.h"

#include <QSystemTrayIcon>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace lumadesk {
class ImageView;
class LogAnnouncer;
class TrayHiding;
class TForm_zoom;
class WindowPlacement;
} // namespace lumadesk

// The operator's working window: the image list, the preview, the button row and the options
// area. It builds the controls and binds their events; state and actions live in the model.
class TfrmClient : public QWidget, private lumadesk::WindowActions {
    Q_OBJECT
public:
    using Seams = lumadesk::MainWindowSeams;

    explicit TfrmClient(QWidget* parent = nullptr, Seams seams = {});
    ~TfrmClient() override;
    TfrmClient(const TfrmClient&) = delete;
    TfrmClient& operator=(const TfrmClient&) = delete;

    // The creation step: the options area starts closed.
    void FormCreate();
    // The window that the preview's double click fills and shows; none before it exists.
    void setZoomWindow(lumadesk::TForm_zoom* zoomWindow);

    lumadesk::MainWindowModel& model() { return m_model; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }

    void requestScan();
    void refreshImageList();
    void fetchSelectedImage();
    void hideToTray();
    void toggleOptions();
    void exitWithConfirmation();
    void lstAvailableImagesDblClick();
    void imgMainDblClick();
    void restoreFromTray(QSystemTrayIcon::ActivationReason button);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // WindowActions
    bool trayAvailable() const override;
    void applyOuterHeight(int designedOuterHeight) override;
    void hideWindow() override;
    void minimiseWindow() override;
    void restoreWindow() override;
    void showTrayIcon() override;
    void hideTrayIcon() override;
    void requestTerminate() override;

    void buildControls();
    void bindEvents();
    void showImageList();
    void appendLogLine(const std::string& line);
    std::function<void()> loadPreview(const std::filesystem::path& storedFile) const;

    std::unique_ptr<lumadesk::MessageBoxes> m_ownBoxes;
    std::unique_ptr<lumadesk::OperationRunner> m_ownRunner;
    std::optional<bool> m_trayAvailable;
    lumadesk::MainWindowModel m_model;
    // Bits per pixel of the panel's screen, read on the window thread for the preview's
    // loads on the worker.
    int m_previewScreenDepth = lumadesk::kTrueColourDepth;

    QLabel* m_imageListLabel = nullptr;
    QListWidget* m_lstAvailableImages = nullptr;
    QLabel* m_previewLabel = nullptr;
    QFrame* m_previewFrame = nullptr;
    lumadesk::ImageView* m_imgMain = nullptr;
    lumadesk::ImageView* m_logo = nullptr;
    QPushButton* m_optionsButton = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_scanButton = nullptr;
    QPushButton* m_fetchButton = nullptr;
    QPushButton* m_trayButton = nullptr;
    QPushButton* m_exitButton = nullptr;
    QGroupBox* m_connectionBox = nullptr;
    QLineEdit* m_edtServerHost = nullptr;
    QLineEdit* m_edtServerPort = nullptr;
    QLineEdit* m_edtWorkstationId = nullptr;
    QGroupBox* m_logBox = nullptr;
    QPlainTextEdit* m_log = nullptr;
    lumadesk::LogAnnouncer* m_logAnnouncer = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    lumadesk::WindowPlacement* m_placement = nullptr;
    lumadesk::TrayHiding* m_trayHiding = nullptr;
    lumadesk::TForm_zoom* m_zoomWindow = nullptr;
    QMetaObject::Connection m_zoomFailures;
};
