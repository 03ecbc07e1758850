#include "calc/batch.h"

#include <memory>

#include "calc/ratehistory.h"
#include "calc/streamcalc.h"
#include "db/appstate.h"
#include "platform/sql/connection.h"

namespace qv {

bool ScenarioStreams(sql::Connection& db, qlonglong scenarioBit, QList<qlonglong>* streams, QString* error) {
    streams->clear();
    sql::Rows rows;
    if (!db.query(QStringLiteral("select detrecord from premiss join prsource on premiss.srecord = prsource.srecord "
                                 "where (prsource.scenarios & ?) = ? order by detrecord"),
                  {scenarioBit, scenarioBit}, rows)) {
        if (error) *error = db.lastError();
        return false;
    }
    streams->reserve(rows.size());
    for (const sql::Row& r : rows.rows) streams->append(r.value(0).toLongLong());
    return true;
}

QVector<bool> SelectAllRange(const QList<qlonglong>& items, const QString& from, const QString& to) {
    QVector<bool> ticked(items.size(), true);
    bool ok = false;
    qlonglong lo = from.trimmed().toLongLong(&ok);
    if (!ok) lo = 1;
    qlonglong hi = to.trimmed().toLongLong(&ok);
    if (!ok) hi = items.size();
    if (items.isEmpty() || (lo == 1 && hi == items.size())) return ticked;
    for (int i = 0; i < items.size(); ++i) ticked[i] = items[i] >= lo && items[i] <= hi;
    return ticked;
}

BatchSettings BatchSettings::fromState(const AppState& state) {
    BatchSettings s;
    s.periodEnd = state.PeriodEndDate();
    s.month = state.selectedMonth.toInt();
    s.interval = state.updateInterval;
    s.host = ScriptHost::fromState(state);
    return s;
}

QString BatchOutcome::text() const {
    QString t = messages.join(u'\n');
    if (!hostError.isEmpty()) t += QStringLiteral("\n\n") + hostError;
    return t;
}

BatchRun::BatchRun(sql::Connection& db, const BatchSettings& settings) : db_(db), settings_(settings) {}

namespace {

// The version in force of one stream, its statement prepared once for the whole run.
class VersionQuery {
public:
    explicit VersionQuery(sql::Connection& db) : db_(db) {}
    struct Version {
        QVariant id;
        QString startDate;
        QString proced;
    };
    bool read(qlonglong stream, const QString& periodEnd, Version* v, QString* error) {
        if (!st_)
            st_ = std::make_unique<sql::Statement>(
                db_, QStringLiteral("select id, max(startdate) as sdate, proced from prochist "
                                    "where detrecord = ? and startdate <= ?"));
        st_->reset();
        st_->bindAll({stream, periodEnd});
        *v = Version{};
        if (st_->next()) {
            v->id = st_->value(0);
            v->startDate = st_->value(1).toString();
            v->proced = st_->value(2).toString();
        }
        const bool ok = st_->ok();
        if (!ok) *error = st_->error();
        st_->reset();
        if (!ok) st_.reset();
        return ok;
    }

private:
    sql::Connection& db_;
    std::unique_ptr<sql::Statement> st_;
};

}  // namespace

BatchOutcome BatchRun::run(const QList<qlonglong>& streams) {
    BatchOutcome out;
    auto stop = [&out](QStringList messages, qlonglong stream = 0) {
        out.end = BatchOutcome::End::Stopped;
        out.messages = std::move(messages);
        out.failedStream = stream;
        return out;
    };
    lines_.clear();
    if (streams.isEmpty()) return stop({QStringLiteral("You must select the streams to run")});
    if (settings_.periodEnd.isEmpty()) {
        out.closeWindow = true;
        return stop({QStringLiteral("Current Period is not Selected")});
    }

    VersionQuery versions(db_);
    ProductionLookup production(db_);
    StreamCalculation calc(db_, settings_.host, settings_.periodEnd, settings_.interval);
    const bool inProcess = settings_.host.command.isEmpty();

    // Rates go in transactions of a few hundred streams: one commit each, and a program
    // that dies in the middle leaves the file as of the last commit.
    std::unique_ptr<sql::Transaction> tx;
    int pending = 0;
    QString commitError;
    auto commit = [&]() -> bool {
        if (!tx) return true;
        const bool ok = tx->commit();
        if (!ok) commitError = db_.lastError();
        tx.reset();
        if (ok) {
            out.stored += pending;
        }
        pending = 0;
        return ok;
    };
    // What the host contract leaves in the folder: the script of the last stream composed
    // (the built-in interpreter ran it from memory).
    QStringList lastComposed;
    auto finish = [&](bool storedOk) {
        if (inProcess && !lastComposed.isEmpty()) {
            QString ignored;
            calc.runner().writeScript(lastComposed, &ignored);
        }
        if (!storedOk && out.end == BatchOutcome::End::Completed)
            stop({QStringLiteral("Error accessing emhist data: ") + commitError});
        return out;
    };

    const QString month = QString::number(settings_.month);
    qlonglong previousId = 0;
    const int total = streams.size();
    // Between two streams, or a stream's run stopped on the way: what was stored stays.
    auto cancelled = [&] {
        out.end = BatchOutcome::End::Cancelled;
        if (!commit()) return finish(false);
        out.messages = {QStringLiteral("Batch Run cancelled: %1 of %2 streams calculated, their rates are stored")
                            .arg(out.calculated)
                            .arg(total)};
        return finish(true);
    };
    for (int i = 0; i < total; ++i) {
        const qlonglong d = streams[i];
        // The reads of a chunk share its transaction too: one lock, one cache check.
        if (!tx) {
            tx = std::make_unique<sql::Transaction>(db_);
            if (!tx->ok()) tx.reset();  // then every rate is written on its own
        }
        if (d > 0) {
            const QString ds = QString::number(d);
            VersionQuery::Version v;
            QString error;
            if (!versions.read(d, settings_.periodEnd, &v, &error)) {
                stop({QStringLiteral("Error retrieving the procedure at stream: ") + ds + u' ' + error}, d);
                return finish(commit());
            }
            if (v.id.isNull() || v.id.toString().isEmpty()) {
                stop({QStringLiteral("Error: No record selected")}, d);
                return finish(commit());
            }
            const qlonglong id = v.id.toLongLong();
            if (id == previousId) {
                stop({QStringLiteral("Error: Repeated Procedure")}, d);
                return finish(commit());
            }
            previousId = id;
            if (v.startDate.isEmpty()) {
                stop({QStringLiteral("Database error for procedure at stream:") + ds}, d);
                return finish(commit());
            }
            ComposeRequest request;
            request.variant = RunVariant::Batch;
            request.procedure = ProcedureLines(v.proced);
            request.month = settings_.month;
            request.stream = d;
            // Each stream gets its own source's production, or none.
            if (!production.read(d, settings_.periodEnd, &request.activity, &error)) {
                stop({QStringLiteral("Error retrieving the production value: ") + error}, d);
                return finish(commit());
            }
            // Without its source's production the Activity line would be empty and the
            // script fail with a compile error that names nothing the user can act on.
            if (request.activity.isEmpty() && UsesActivity(request.procedure)) {
                const QString source = db_.scalar(QStringLiteral("select source from prsource where srecord = "
                                                                 "(select srecord from premiss where detrecord = ?)"),
                                                  {d}).toString();
                stop({QStringLiteral("No production for source %1 in %2 (stream %3)")
                          .arg(source, settings_.periodEnd.left(7), ds)},
                     d);
                return finish(commit());
            }
            const StreamStep step = calc.calculate(request, d);
            if (step.failed != StreamStep::Failed::Compose) lastComposed = calc.lines();
            lines_ = calc.lines();
            if (step.result.verdict == RunVerdict::Cancelled) return cancelled();
            if (!step.ok()) {
                stop(step.messages, d);
                out.hostError = step.result.hostError;
                // the failing stream's script stays in the folder to be looked at
                return finish(commit());
            }
            ++out.calculated;
            if (step.result.hasValue()) {
                if (step.stored) ++(tx ? pending : out.stored);
                if (!step.store.ok) {
                    if (!commit()) return finish(false);
                    if (onMessage) onMessage(step.store.messages.join(u'\n'));
                } else if (pending >= commitEvery) {
                    if (!commit()) return finish(false);
                }
            }
        }
        out.handled = i + 1;
        if (onProgress) onProgress(out.handled, total);
        if (i + 1 < total && cancelRequested && cancelRequested()) return cancelled();
    }
    return finish(commit());
}

}  // namespace qv
