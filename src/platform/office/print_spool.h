#pragma once
#include "platform/office/office_error.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ne::office {

enum class JobState { Pending, Completed, Failed };

// The print spool of the workstation, as printing a converted document asks
// of it. The real one is CUPS; tests hand in a double.
class PrintSpool {
public:
    virtual ~PrintSpool() = default;
    virtual QStringList Printers() = 0;
    // "" when no printer is the default.
    virtual QString DefaultPrinter() = 0;
    // Queues a PDF and returns the job id; throws EOfficeError when refused.
    virtual int Submit(const QString& printer, const QString& pdfPath, int copies, const QString& title) = 0;
    virtual JobState State(const QString& printer, int jobId) = 0;
    virtual void Cancel(const QString& printer, int jobId) = 0;
};

// The CUPS spool (the server of the environment, CUPS_SERVER, or the
// local one).
PrintSpool& CupsSpool();

enum class WaitResult { Done, TimedOut, Cancelled };

// How long a print waits for its own job before giving up: the setting
// NE_PRINT_WAIT / office/print_wait in seconds, 120 by default.
int PrintWaitMs();

// Waits for our job, and only ours, to leave the queue: checked every
// stepMs, ending at boundMs or when cancelled() says so (the caller's
// "Cancelar"; events are processed between checks so it can be pressed).
// A cancelled or timed-out job is withdrawn from the queue. A job the spool
// aborted raises EOfficeError.
WaitResult WaitForJob(PrintSpool& spool, const QString& printer, int jobId, int boundMs,
                      const std::function<bool()>& cancelled = {}, int stepMs = 500);

} // namespace ne::office
