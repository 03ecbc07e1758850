#pragma once
// The runbase schema: the creation script that gives an empty or incomplete runbase file
// every base table and both aggregation views, and the name lists that go with it.

#include <QString>
#include <QStringList>

namespace qv {

// The whole creation script as one text of statements separated by ";":
// "PRAGMA foreign_keys = off", "BEGIN TRANSACTION", one "CREATE TABLE if not exists" per
// base table in creation order, "CREATE VIEW if not exists" for CHEMTOT and SRCDET,
// "COMMIT TRANSACTION", "PRAGMA foreign_keys = on". Every statement is "if not exists",
// so running it on a complete runbase changes nothing and on an incomplete one adds only
// what is missing. Run it with sql::Connection::execScript. If a statement fails, the
// script stops there inside its open transaction: the caller rolls back.
QString CreateSchemaScript();

// The complete view statements, "CREATE VIEW if not exists CHEMTOT (...) AS SELECT ..."
// and the same for SRCDET. The creation script uses them as they are; the aggregation
// re-creates a view with "Drop View CHEMTOT;" + ChemtotViewSql() (after the drop the
// "if not exists" has no effect). One text for both keeps the view definitions, and so
// the sqlite_master text, the same whichever of the two created them.
QString ChemtotViewSql();
QString SrcdetViewSql();

// The 33 base table names in creation order, spelt as in the script (upper case).
QStringList BaseTableNames();

// The 14 tables that make up a database of the outside dispersion model, in its order.
QStringList ModelTableNames();

}  // namespace qv
