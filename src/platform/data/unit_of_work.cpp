/*
 * Gives a save its own transaction and reserves sequence keys for it. The order is to draw keys
 * with SequenceBlock, open the UnitOfWork, write with the keys from Next, and Commit; leaving the
 * scope earlier rolls back. Both classes keep a reference to the Database, which must outlive
 * them.
 */
#include "platform/data/unit_of_work.h"

#include "platform/data/database.h"
#include "platform/data/types.h"

namespace ne::data {

void UnitOfWork::RefuseOpenTransaction(const Database& db)
{
    if (db.InTransaction())
        throw DataError(QStringLiteral("A gravação não pode começar dentro de uma transação já aberta nesta conexão: "
                                       "ela confirmaria ou desfaria o trabalho de outra rotina."));
}

UnitOfWork::UnitOfWork(Database& db) : db_(db)
{
    // Must come before StartTransaction: when it throws, the destructor does not run, so the
    // transaction already open stays untouched.
    RefuseOpenTransaction(db_);
    db_.StartTransaction();
    open_ = true;
}

UnitOfWork::~UnitOfWork()
{
    if (!open_)
        return;
    // An exception leaving a destructor would end the program.
    try {
        Rollback();
    } catch (...) {
        // A lost connection took the transaction with it.
    }
}

void UnitOfWork::Commit()
{
    if (!open_)
        throw DataError(QStringLiteral("A gravação já foi encerrada."));
    // Cleared first, so that a Commit that throws still ends the unit and a second one is refused.
    open_ = false;
    db_.Commit();
}

void UnitOfWork::Rollback()
{
    if (!open_)
        return;
    open_ = false;
    if (db_.InTransaction())
        db_.Rollback();
}

SequenceBlock::SequenceBlock(Database& db, QString sequence) : db_(db), sequence_(std::move(sequence).trimmed())
{
    // The name is never spliced: it travels as a value, but must still be one.
    const qsizetype ponto = sequence_.indexOf(u'.');
    // A schema is required: "SEQ" gives -1 and ".SEQ" gives 0, and both are refused.
    if (ponto <= 0 || !IsIdentifier(QStringView(sequence_).left(ponto)) ||
        !IsIdentifier(QStringView(sequence_).mid(ponto + 1)))
        throw DataError(QStringLiteral("Sequence ") + sequence_ + QStringLiteral(" não existe!"));
}

void SequenceBlock::Draw(int count)
{
    if (count <= 0)
        return;
    Connection& conn = db_.Conn();
    const QString naoExiste = QStringLiteral("Sequence ") + sequence_ + QStringLiteral(" não existe!");
    if (conn.dialect() == Dialect::SQLite) {
        if (conn.InTransaction())
            throw DataError(QStringLiteral("As chaves de %1 devem ser reservadas antes da gravação.").arg(sequence_));
        // Advanced by the whole block in a transaction of its own: what the
        // save then rolls back never returns these keys.
        conn.Begin();
        try {
            // RETURNING sees the row after the update, so the advance is subtracted again. With
            // NEXT_VALUE 100, step 1 and count 5, the row becomes 105, the query returns 100 and
            // the keys are 100 to 104.
            auto cursor = conn.Open("UPDATE NE_SEQUENCES SET NEXT_VALUE = NEXT_VALUE + INCREMENT_BY * ?2 "
                                    "WHERE NAME = ?1 RETURNING NEXT_VALUE - INCREMENT_BY * ?2, INCREMENT_BY",
                                    {sequence_.toUpper(), count});
            std::vector<QVariant> row;
            if (!cursor->Fetch(row))
                throw DataError(naoExiste);
            const qlonglong first = row[0].toLongLong(), step = row[1].toLongLong();
            // Reads to the end so that the UPDATE is finished before the commit.
            while (cursor->Fetch(row)) {
            }
            cursor->Close();
            conn.Commit();
            // Keys are added only after the commit, so a failed one hands out none.
            for (int i = 0; i < count; ++i)
                keys_.push_back(double(first + step * i));
        } catch (...) {
            if (conn.InTransaction())
                conn.Rollback();
            throw;
        }
        return;
    }
    // PostgreSQL sequences never roll back; one statement draws the block.
    const int ponto = int(sequence_.indexOf(u'.'));
    // Quoted names are case-sensitive in regclass, hence the upper case: vorna.seq becomes
    // "VORNA"."SEQ".
    const QString nome = u'"' + sequence_.left(ponto).toUpper() + QStringLiteral("\".\"") +
                         sequence_.mid(ponto + 1).toUpper() + u'"';
    try {
        auto cursor = conn.Open("SELECT nextval($1::regclass) FROM generate_series(1, $2::int)", {nome, count});
        std::vector<QVariant> row;
        while (cursor->Fetch(row))
            keys_.push_back(row[0].toDouble());
        cursor->Close();
    } catch (const DatabaseError&) {
        throw DataError(naoExiste);
    }
}

double SequenceBlock::Next()
{
    // Next does not draw by itself; the caller must have drawn enough.
    if (next_ >= keys_.size())
        throw DataError(QStringLiteral("As chaves reservadas de %1 acabaram.").arg(sequence_));
    return keys_[next_++];
}

}  // namespace ne::data
