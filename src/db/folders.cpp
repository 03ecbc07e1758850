#include "db/folders.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace qv {

int MakeFolder(const QString& path) {
    if (path.isEmpty()) return ENOENT;
    QFileInfo fi(path);
    if (fi.isDir()) return 0;
    if (fi.exists()) return EEXIST;
    const QString parent = fi.absolutePath();
    if (parent != fi.absoluteFilePath() && !QFileInfo(parent).isDir()) {
        if (int e = MakeFolder(parent)) return e;
    }
    if (::mkdir(QFile::encodeName(fi.absoluteFilePath()).constData(), 0755) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

namespace {
// Characters that are not seen or that change how the rest is shown: control characters and
// formatting ones (direction overrides and marks, zero-width joiners, byte-order marks).
bool invisible(QChar c) {
    const QChar::Category k = c.category();
    return k == QChar::Other_Control || k == QChar::Other_Format;
}
}  // namespace

QString FolderError(int error, const QString& path) {
    return QString::number(error) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)) +
           QStringLiteral(": ") + path;
}

QString RunbaseNameProblem(const QString& name) {
    if (name.isEmpty()) return {};
    const int bytes = int(name.toUtf8().size());
    if (bytes > kMaxRunbaseNameBytes)
        return QStringLiteral("The runbase name is too long: it may have at most %1 bytes (%1 letters or digits of "
                              "the English alphabet, fewer of others), so that its database file, journal and dated "
                              "backups fit the file system's names. This one has %2.")
            .arg(kMaxRunbaseNameBytes)
            .arg(bytes);
    QString shown;
    bool hidden = false;
    for (QChar c : name) {
        hidden = hidden || invisible(c);
        shown += invisible(c) ? QChar('?') : c;
    }
    const auto refuse = [&](const QString& why) {
        return QStringLiteral("The runbase name \"%1\" cannot be used: %2").arg(shown, why);
    };
    if (name.contains('/') || name.contains('\\') || name.contains(QStringLiteral("..")))
        return refuse(QStringLiteral("a runbase name is a file name and may not contain \"/\", \"\\\" or \"..\"."));
    if (hidden)
        return refuse(QStringLiteral("a runbase name may not contain control characters or invisible formatting "
                                     "characters such as direction overrides."));
    if (name == QLatin1String("."))
        return refuse(QStringLiteral("\".\" names the folder itself, not a runbase in it."));
    if (name.trimmed() != name)
        return refuse(QStringLiteral("a runbase name may not begin or end with blanks."));
    return {};
}

}  // namespace qv
