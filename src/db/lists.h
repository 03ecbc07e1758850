#pragma once
// What the combo boxes and lists of the windows offer: one function per list, so that no
// window or dialog writes its own query. Each returns the items, or ok = false with the
// database's text.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace qv::sql {
class Connection;
}

namespace qv {

struct ItemList {
    bool ok = true;
    QStringList items;
    QString error;
};

// Components that have profiles (the stream's component box).
ItemList ProfileComponentList(sql::Connection& db);
// Components the streams use (the new-stream dialog), sorted without regard to case.
ItemList StreamComponentList(sql::Connection& db);
// Composition IDs: all of them, or those of one component.
ItemList CompositionIdList(sql::Connection& db);
ItemList CompositionIdsOfComponent(sql::Connection& db, const QString& component);
// Emission points the streams name; emission points defined (sorted without regard to
// case); those of one type.
ItemList StreamEmissionPointList(sql::Connection& db);
ItemList EmissionPointList(sql::Connection& db);
ItemList EmissionPointsOfType(sql::Connection& db, const QString& type);
// "CODE  description" items of the control types.
ItemList ControlTypeList(sql::Connection& db);
// Names of the other processes active in the period (filter: an SQL condition of the
// program's own with its bound values).
ItemList DownstreamProcessList(sql::Connection& db, qlonglong exceptRecord, const QString& activeFilter,
                               const QVariantList& filterParams);
ItemList UnitList(sql::Connection& db);
// Departments and operations in use, sorted without regard to case.
ItemList DepartmentList(sql::Connection& db);
ItemList OperationList(sql::Connection& db);
// "CODE:  description" items of the process types.
ItemList ProcessTypeList(sql::Connection& db);

// Where a source or a stream is in the tree: its process name and its source name. False
// with the database's text when the query fails; found is false when there is no such row.
struct TreePlace {
    bool found = false;
    QString process;
    QString source;
};
bool PlaceOfSource(sql::Connection& db, const QString& srecord, TreePlace* place, QString* error);
bool PlaceOfStream(sql::Connection& db, const QString& detrecord, TreePlace* place, QString* error);

// What a user typed to find a source or a stream: its number, a list entry ("12 - BLR1"),
// or its name (a source's name; a stream's "component->point"), any letter case. The
// numbers that match, ascending; false with the database's text when the query fails.
bool SourcesNamed(sql::Connection& db, const QString& text, QList<qlonglong>* numbers, QString* error);
bool StreamsNamed(sql::Connection& db, const QString& text, QList<qlonglong>* numbers, QString* error);

// The local chemical list: species and CAS, by species (any letter case) or by CAS.
struct ChemicalItem {
    QString species;
    QString cas;
};
bool LocalChemicalList(sql::Connection& db, bool byCas, QList<ChemicalItem>* items, QString* error);
// The CAS number of a local chemical, empty when there is none.
QString LocalChemicalCas(sql::Connection& db, const QString& species);

}  // namespace qv
