#pragma once
// A save that must land whole: every write between the start and Commit
// belongs to it, and nothing of it stays when it ends without Commit. It
// never joins work someone else opened (committing or rolling back their
// writes is not its call), and it commits exactly once.
//
// Keys are drawn before the unit, in blocks, so that a rollback never gives
// a key back to be handed out a second time (on SQLite the sequence table is
// a table like any other and would roll back with the save).
#include <QString>

#include <vector>

namespace ne::data {

class Database;

class UnitOfWork {
public:
    // Starts the unit; refuses (DataError) when a transaction is already open.
    explicit UnitOfWork(Database& db);
    // The same refusal, for work prepared before the unit starts (keys drawn ahead).
    static void RefuseOpenTransaction(const Database& db);
    // Rolls back what was not committed.
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    // Commits the unit; a second call, or one after Rollback, is refused.
    void Commit();
    // Ends the unit without keeping anything (also done by the destructor).
    void Rollback();
    bool Open() const { return open_; }

private:
    Database& db_;
    bool open_ = false;
};

// Keys of one sequence drawn ahead, `count` at a time. Draw refuses inside an
// open transaction on SQLite, where the advance would roll back with it.
class SequenceBlock {
public:
    SequenceBlock(Database& db, QString sequence);

    // Draws `count` more keys now (in one short transaction of their own on
    // SQLite, one statement on PostgreSQL).
    void Draw(int count);
    // The next drawn key; DataError when the drawn keys ran out.
    double Next();
    int Remaining() const { return int(keys_.size() - next_); }

private:
    Database& db_;
    QString sequence_;
    std::vector<double> keys_;
    std::size_t next_ = 0;
};

}  // namespace ne::data
