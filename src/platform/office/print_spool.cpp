/*
 * Prints PDF files through CUPS and waits for the jobs to finish. Submit returns a job number
 * that, together with the printer name, identifies the job to State and Cancel. WaitForJob works
 * on the PrintSpool interface alone: it polls State, keeps the event loop running between polls
 * and cancels the job when the user gives up or the time runs out.
 */
#include "platform/office/print_spool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cups/cups.h>

namespace ne::office {

namespace {

class Cups final : public PrintSpool {
public:
    QStringList Printers() override {
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        QStringList names;
        // A destination with an instance is a saved set of options for a printer, not another
        // printer, so it is left out.
        for (int i = 0; i < count; ++i)
            if (!dests[i].instance)
                names << QString::fromUtf8(dests[i].name);
        cupsFreeDests(count, dests);
        return names;
    }

    // Returns an empty string when no destination is marked as default.
    QString DefaultPrinter() override {
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        QString name;
        for (int i = 0; i < count; ++i)
            if (dests[i].is_default)
                name = QString::fromUtf8(dests[i].name);
        cupsFreeDests(count, dests);
        return name;
    }

    int Submit(const QString& printer, const QString& pdfPath, int copies, const QString& title) override {
        cups_option_t* options = nullptr;
        int count = 0;
        // cupsAddOption may reallocate the array and returns its new length; both are needed for
        // printing and for freeing. Copy counts below 1 are sent as 1.
        count = cupsAddOption("copies", QByteArray::number(copies < 1 ? 1 : copies).constData(), count, &options);
        const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), pdfPath.toLocal8Bit().constData(),
                                       title.toUtf8().constData(), count, options);
        cupsFreeOptions(count, options);
        if (job <= 0)
            throw EOfficeError(QStringLiteral("Não foi possível imprimir em %1: %2")
                                   .arg(printer, QString::fromUtf8(cupsLastErrorString())));
        return job;
    }

    JobState State(const QString& printer, int jobId) override {
        cups_job_t* jobs = nullptr;
        // Asks for the jobs of all users (the 0) and for finished ones too, so that an aborted or
        // cancelled job is still listed and can be told from a completed one.
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
        if (count < 0)
            throw EOfficeError(QStringLiteral("Não foi possível consultar a fila de %1: %2")
                                   .arg(printer, QString::fromUtf8(cupsLastErrorString())));
        // Also the answer for a job the queue does not list. Held and stopped jobs count as
        // Pending, like those waiting or printing.
        JobState state = JobState::Completed;
        for (int i = 0; i < count; ++i) {
            if (jobs[i].id != jobId)
                continue;
            if (jobs[i].state == IPP_JSTATE_ABORTED || jobs[i].state == IPP_JSTATE_CANCELED)
                state = JobState::Failed;
            else if (jobs[i].state != IPP_JSTATE_COMPLETED)
                state = JobState::Pending;
        }
        cupsFreeJobs(count, jobs);
        return state;
    }

    void Cancel(const QString& printer, int jobId) override {
        // The outcome is not reported, so callers cannot tell whether the job was still there to
        // cancel.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), jobId, 0);
    }
};

} // namespace

PrintSpool& CupsSpool() {
    static Cups spool;
    return spool;
}

int PrintWaitMs() { return SecondsSettingMs("NE_PRINT_WAIT", QStringLiteral("office/print_wait"), 120); }

// State is asked before the cancel and time checks, so a job that has finished is Done even if the
// user cancelled or the bound passed meanwhile. A bound of 0 still polls once.
WaitResult WaitForJob(PrintSpool& spool, const QString& printer, int jobId, int boundMs,
                      const std::function<bool()>& cancelled, int stepMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const JobState state = spool.State(printer, jobId);
        if (state == JobState::Completed)
            return WaitResult::Done;
        if (state == JobState::Failed)
            throw EOfficeError(QStringLiteral("O trabalho de impressão %1 em %2 foi interrompido.").arg(jobId).arg(printer));
        if (cancelled && cancelled()) {
            spool.Cancel(printer, jobId);
            return WaitResult::Cancelled;
        }
        if (clock.elapsed() >= boundMs) {
            spool.Cancel(printer, jobId);
            return WaitResult::TimedOut;
        }
        // Short sleeps with events between them keep "Cancelar" answering.
        const qint64 until = std::min<qint64>(clock.elapsed() + stepMs, boundMs);
        while (clock.elapsed() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Leaves only the inner loop. The outer one polls once more and calls cancelled()
            // again, so the callback has to keep returning true once it has.
            if (cancelled && cancelled())
                break;
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(20, until - clock.elapsed()) + 0));
        }
    }
}

} // namespace ne::office
