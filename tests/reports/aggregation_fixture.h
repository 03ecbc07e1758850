#pragma once
// A runbase with the snapshot and the aggregation over it, and a small facility of one
// source whose stored data are whole numbers.

#include <memory>

#include "reports/aggregation.h"
#include "reports/calcsnapshot.h"
#include "runbase_fixture.h"

struct AggregationFixture : RunbaseFixture {
    std::unique_ptr<qv::CalcSnapshot> snap;
    std::unique_ptr<qv::StackEmissions> agg;

    void open(bool demo) {
        openRunbase(demo);
        snap = std::make_unique<qv::CalcSnapshot>(*rb, state);
        emit rb->connectionOpened();  // opened before the snapshot existed
        agg = std::make_unique<qv::StackEmissions>(*rb, *snap, state);
    }

    // Source 1 (scenarios 0 and 2) with a stack stream E1 and a liquid stream W1, three
    // monthly rates 2, 5, 3 in 2024 and production only in January; 672 hours a month.
    void openSmall() {
        open(false);
        exec("insert into plant (plant, period) values ('F', 1); insert into prtype values ('CV','x');"
             "insert into cheml (species_id, cas) values ('Acid, acetic', '64-19-7'), ('Lead', '7439-92-1');"
             "insert into process (record, process, operation, department, proctype, plant) "
             " values (1,'P','O','D','CV','F');"
             "insert into prsource (srecord, record, source, permitoper, weeksperprd, daysperwk, hrsperday, scenarios)"
             " values (1, 1, 'S1', 1, 4, 7, 24, 5);"
             "insert into emisspt (recmedid, recmedtp) values ('E1', 'AS'), ('W1', 'WA'), ('F1', 'AF');"
             "insert into relcompc (specno, component, compid, species_id, cas, mass_fract) values"
             " ('    1', 'VOC', 'C1', 'Acid, acetic', '64-19-7', 1), ('    1', 'VOC', 'C1', 'Lead', '7439-92-1', 1);"
             "insert into premiss (detrecord, srecord, specno, component, recmedtp, recmedid) values"
             " (1, 1, '    1', 'VOC', 'AS', 'E1'), (2, 1, '    1', 'VOC', 'WA', 'W1');"
             "insert into premhist (detrecord, pinterval, period, emrate) values"
             " (1, 1, '2024-01-31', 2), (1, 1, '2024-02-29', 5), (1, 1, '2024-03-31', 3),"
             " (2, 1, '2024-01-31', 9), (2, 1, '2024-02-29', 9), (2, 1, '2024-03-31', 9);"
             "insert into prsrchist (srecord, pinterval, period, production) values (1, 1, '2024-01-31', 1);"
             "insert into scenarios (scenario_id, description) values (0, 'a'), (1, 'b'), (2, 'c');");
    }

    bool build(int mode, int scenario) {
        QString msg;
        const bool ok = agg->BuildStackEmissions(mode, scenario, &msg);
        if (!ok) lastMessage = msg;
        return ok;
    }
    QString lastMessage;

    // Every row of a table or view, cells as value/type.
    QStringList rows(const QString& sql) {
        QStringList out;
        for (const auto& row : db().query(sql).rows) {
            QStringList cells;
            for (const QVariant& v : row) cells << (v.isNull() ? "<null>" : v.toString() + "/" + v.typeName());
            out << cells.join('|');
        }
        return out;
    }
};
