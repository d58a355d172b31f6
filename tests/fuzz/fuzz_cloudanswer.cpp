#include "fuzzentries.h"

#include "cloud/cloudanswers.h"

// One body read as the answer to each of the three JSON requests.
int FuzzCloudAnswer(const uint8_t *data, size_t size)
{
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QJsonObject answer = CloudAnswers::Parse(body);

    QByteArray authHeader = "Authorization: Bearer old";
    const bool signedIn = CloudAnswers::ReadLogin(answer, authHeader);
    FuzzCheck(signedIn ? authHeader.startsWith("Authorization: Bearer ") : authHeader.isEmpty(),
              "a sign-in sets the bearer line exactly when it succeeds");

    CloudProfile profile;
    profile.name = QStringLiteral("kept");
    if (!CloudAnswers::ReadProfile(answer, profile))
        FuzzCheck(profile.name == QLatin1String("kept"), "a failed profile leaves the profile alone");

    QVector<CloudExperiment> experiments(1);
    if (!CloudAnswers::ReadExperiments(answer, experiments))
        FuzzCheck(experiments.isEmpty(), "a failed list leaves no experiments");
    for (const CloudExperiment &experiment : experiments)
        FuzzCheck(experiment.participantCount == 0, "listed experiments count no participants yet");
    return 0;
}
