#pragma once

#include "app/main_window_model.h"
#include "app/panel_seams.h"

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
    void setZoomWindow(lumadesk::TForm_zoom* zoomWindow) { m_zoomWindow = zoomWindow; }

    lumadesk::MainWindowModel& model() { return m_model; }
    QSystemTrayIcon* JvTrayIcon1() const { return m_trayIcon; }

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void lstAvailableImagesDblClick();
    void imgMainDblClick();
    void JvTrayIcon1Click(QSystemTrayIcon::ActivationReason button);

protected:
    void closeEvent(QCloseEvent* event) override;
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

    QLabel* m_label1 = nullptr;
    QListWidget* m_lstAvailableImages = nullptr;
    QLabel* m_label3 = nullptr;
    QFrame* m_bevel1 = nullptr;
    lumadesk::ImageView* m_imgMain = nullptr;
    lumadesk::ImageView* m_image1 = nullptr;
    QPushButton* m_bitBtn6 = nullptr;
    QPushButton* m_bitBtn2 = nullptr;
    QPushButton* m_bitBtn1 = nullptr;
    QPushButton* m_bitBtn3 = nullptr;
    QPushButton* m_bitBtn4 = nullptr;
    QPushButton* m_bitBtn7 = nullptr;
    QGroupBox* m_groupBox2 = nullptr;
    QLineEdit* m_edtServerHost = nullptr;
    QLineEdit* m_edtServerPort = nullptr;
    QLineEdit* m_edit1 = nullptr;
    QGroupBox* m_groupBox1 = nullptr;
    QPlainTextEdit* m_memo1 = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    lumadesk::WindowPlacement* m_placement = nullptr;
    lumadesk::TForm_zoom* m_zoomWindow = nullptr;
};
