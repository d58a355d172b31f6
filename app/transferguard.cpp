#include "app/transferguard.h"

#include "cloud/cloudclient.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Often enough for a smooth window, rarely enough to cost nothing beside a
// fast download.
const qint64 EventInterval = 20; // milliseconds

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

TransferGuard::TransferGuard(CloudClient &client, QAbstractButton *cancelButton, QWidget *window,
                             bool &busy)
    : client(client), cancelButton(cancelButton), window(window), busy(busy)
{
    busy = true;
    connect(cancelButton, &QAbstractButton::clicked, this, [this] { cancelled = true; });
    cancelButton->show();
    client.SetTransferMonitor([this] { return KeepGoing(); });
    QCoreApplication::instance()->installEventFilter(this);
    sinceEvents.start();
}

TransferGuard::~TransferGuard()
{
    QCoreApplication::instance()->removeEventFilter(this);
    client.SetTransferMonitor(nullptr);
    cancelButton->hide();
    busy = false;
}

bool TransferGuard::KeepGoing()
{
    if (sinceEvents.hasExpired(EventInterval)) {
        QCoreApplication::processEvents();
        sinceEvents.restart();
    }
    return !cancelled;
}

bool TransferGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Close && watched == window) {
        cancelled = true;
        event->ignore();
        return true;
    }
    // Input reaches a widget through its window first; it is judged there.
    if (!IsUserInput(type) || watched->isWindowType() || watched == cancelButton)
        return false;
    if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        cancelled = true;
    return true;
}
