#ifndef FUZZSCRATCH_H
#define FUZZSCRATCH_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// A private folder for the inputs of one fuzz target, made once per process:
// inputs that the code under test reads from a path are written there.
class FuzzScratch
{
public:
    static FuzzScratch &Instance();

    // Writes the input to `name` (relative to the folder) and returns the path.
    QString WriteInput(const QString &name, const uint8_t *data, size_t size);
    // A folder of its own inside the scratch folder, made when missing.
    QString Subfolder(const QString &name);

private:
    FuzzScratch();
    QTemporaryDir dir;
};

#endif
