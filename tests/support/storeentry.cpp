#include "storeentry.h"

#include "cloud/credentialstore.h"

#include <QDirIterator>
#include <QEventLoop>
#include <QFile>

#include <qt5keychain/keychain.h>

namespace {

QKeychain::Error Run(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(RememberedSignIn::StoreKey());
    // As the credential store runs its jobs: a job may end within start().
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec();
    return job.error();
}

} // namespace

namespace StoreEntry {

bool Answers()
{
    QKeychain::ReadPasswordJob job(RememberedSignIn::StoreService());
    const QKeychain::Error error = Run(job);
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

QString Read()
{
    QKeychain::ReadPasswordJob job(RememberedSignIn::StoreService());
    return Run(job) == QKeychain::NoError ? job.textData() : QString();
}

bool Forget()
{
    {
        QKeychain::DeletePasswordJob job(RememberedSignIn::StoreService());
        Run(job);
    }
    // Read back: what counts is that the entry is gone, not that the job ended.
    QKeychain::ReadPasswordJob job(RememberedSignIn::StoreService());
    return Run(job) != QKeychain::NoError;
}

} // namespace StoreEntry

QStringList FilesHolding(const QString &folder, const QString &secret)
{
    QStringList holding;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        if (content.contains(secret.toUtf8()) || content.contains(secret.toLocal8Bit()))
            holding << file.fileName();
    }
    return holding;
}
