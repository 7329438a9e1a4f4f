#pragma once
// A print spool whose jobs stay queued until the test says otherwise, and
// that remembers what was submitted and withdrawn.
#include "platform/office/print_spool.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>

namespace ne::testing {

class SpoolDouble : public ne::office::PrintSpool {
public:
    struct Job {
        QString printer;
        QString pdf;
        int copies;
        QString title;
    };

    QStringList Printers() override { return printers; }
    QString DefaultPrinter() override { return defaultPrinter; }
    int Submit(const QString& printer, const QString& pdf, int copies, const QString& title) override {
        jobs.push_back({printer, pdf, copies, title});
        return ++lastId;
    }
    ne::office::JobState State(const QString&, int jobId) override {
        ++checks;
        auto it = states.find(jobId);
        return it != states.end() ? it->second : stateOfNewJobs;
    }
    void Cancel(const QString&, int jobId) override { cancelled << jobId; }

    QStringList printers{"fila"};
    QString defaultPrinter = "fila";
    ne::office::JobState stateOfNewJobs = ne::office::JobState::Completed;
    int lastId = 0;
    int checks = 0;
    std::map<int, ne::office::JobState> states;
    QList<Job> jobs;
    QList<int> cancelled;
};

} // namespace ne::testing
