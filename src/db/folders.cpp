#include "db/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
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

QString RunbaseNameProblem(const QString& name) {
    bool control = false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) control = true;
    if (name.contains('/') || name.contains('\\') || name.contains(QStringLiteral("..")) || control)
        return QStringLiteral("The runbase name \"%1\" cannot be used: a runbase name is a file name "
                              "and may not contain \"/\", \"\\\", \"..\" or control characters.")
            .arg(QString(name).replace(QRegularExpression("[\\x00-\\x1f\\x7f]"), "?"));
    return {};
}

}  // namespace qv
