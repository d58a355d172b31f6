#ifndef TRANSFERGUARD_H
#define TRANSFERGUARD_H

#include <QElapsedTimer>
#include <QObject>

class CloudClient;
class QAbstractButton;
class QWidget;

// One busy phase of the Cloud tab. While it lives, the window keeps painting
// and resizing during the cloud client's transfers, but takes no user input
// other than its Cancel button: a click there, Escape, or closing the window
// stops the transfer under way and fails every later one of the phase, so a
// command can never start inside another.
class TransferGuard : public QObject
{
public:
    TransferGuard(CloudClient &client, QAbstractButton *cancelButton, QWidget *window, bool &busy);
    ~TransferGuard() override;

    bool Cancelled() const { return cancelled; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool KeepGoing();

    CloudClient &client;
    QAbstractButton *cancelButton;
    QWidget *window;
    bool &busy;
    bool cancelled = false;
    QElapsedTimer sinceEvents;
};

#endif
