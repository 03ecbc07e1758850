#pragma once
// A runbase and a run folder (with a blank in its name, which the host must not mind).

#include <QDir>
#include <QFile>

#include "calc/composescript.h"
#include "runbase_fixture.h"

struct CalcFixture : RunbaseFixture {
    QString runFolder;

    void open(bool demo) {
        openRunbase(demo);
        runFolder = tmp.path() + "/run folder";
        ASSERT_TRUE(QDir().mkpath(runFolder));
        state.runFolder = runFolder;
    }
    QByteArray readFile(const QString& name) {
        QFile f(runFolder + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(runFolder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The five tail lines for this run folder.
    QStringList tail() const {
        return {"Dim fso, MyFile", "Set fso = CreateObject(\"Scripting.FileSystemObject\")",
                "Set MyFile = fso.CreateTextFile(\"" + runFolder + "/str_scr.dat\", True)",
                "MyFile.WriteLine(EMRATE)", "MyFile.Close"};
    }
};
