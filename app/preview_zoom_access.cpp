#include "app/preview_zoom_access.h"

#include "app/image_view.h"

#include <QAccessibleWidget>
#include <QKeySequence>
#include <QShortcut>

namespace lumadesk {
namespace {

constexpr char kZoomsProperty[] = "lumadesk_opensZoom";

QKeySequence ZoomKey() {
    return QKeySequence(QKeySequence::ZoomIn);
}

// The preview as a screen reader sees it: a picture that can be pressed to zoom it.
class ZoomablePreviewAccessible : public QAccessibleWidget {
public:
    explicit ZoomablePreviewAccessible(ImageView* preview)
        : QAccessibleWidget(preview, QAccessible::Graphic) {}

    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << pressAction();
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) {
            return {ZoomKey().toString(QKeySequence::NativeText)};
        }
        return QAccessibleWidget::keyBindingsForAction(action);
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            emit static_cast<ImageView*>(widget())->doubleClicked();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* ZoomablePreviewFactory(const QString&, QObject* object) {
    auto* preview = qobject_cast<ImageView*>(object);
    if (preview == nullptr || !preview->property(kZoomsProperty).toBool()) {
        return nullptr;
    }
    return new ZoomablePreviewAccessible(preview);
}

} // namespace

void OfferZoomWithoutMouse(QWidget& window, ImageView& preview) {
    auto* shortcut = new QShortcut(ZoomKey(), &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &preview,
                     [&preview] { emit preview.doubleClicked(); });
    preview.setProperty(kZoomsProperty, true);
    // Qt adds a factory only once, however many windows ask.
    QAccessible::installFactory(&ZoomablePreviewFactory);
    // Setting a name makes a widget's interface at once: one made before is the plain kind.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&preview);
    if (made != nullptr && dynamic_cast<ZoomablePreviewAccessible*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

} // namespace lumadesk
