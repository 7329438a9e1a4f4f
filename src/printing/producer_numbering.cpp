#include "printing/producer_numbering.h"

#include "platform/data/params.h"
#include "platform/data/types.h"

#include <QThread>

#include <cmath>

namespace ne::printing {

namespace {

using Clock = std::chrono::steady_clock;

const QString kLockNoWait = QStringLiteral("LOCK TABLE VORNA_MAT.NOTA_SAIDA_SEQUENCIA IN EXCLUSIVE MODE NOWAIT");
const QString kLock = QStringLiteral("LOCK TABLE VORNA_MAT.NOTA_SAIDA_SEQUENCIA IN EXCLUSIVE MODE");

bool LockOcupado(const data::DatabaseError& erro)
{
    return erro.SqlState() == u"55P03";
}

// Takes the series' lock inside a transaction. On a connection with no
// transaction of its own the lock is tried without waiting and retried
// until the deadline, so a station that holds it too long never freezes
// this one. A transaction the caller already has open is joined (its work
// is committed with the number) and the lock waited for.
void TravaSerie(data::Database& banco, std::chrono::milliseconds esperaMaxima)
{
    if (banco.InTransaction()) {
        banco.ExecSQL(kLock);
        return;
    }
    const Clock::time_point limite = Clock::now() + esperaMaxima;
    for (;;) {
        banco.StartTransaction();
        try {
            banco.ExecSQL(kLockNoWait);
            return;
        } catch (const data::DatabaseError& erro) {
            banco.Rollback();
            if (!LockOcupado(erro))
                throw;
            if (Clock::now() >= limite)
                throw data::DataError(QStringLiteral(
                    "A numeração das notas está em uso por outra estação. Tente imprimir a nota novamente."));
        }
        QThread::msleep(50);
    }
}

} // namespace

double ProximoNumero(double ultimo)
{
    const double proximo = ultimo + 1;
    return proximo >= 1000000 && std::fmod(proximo, 1000000) == 0 ? proximo + 1 : proximo;
}

double NumeraNota(data::Database& banco, const NotaProdutor& nota, std::chrono::milliseconds esperaMaxima)
{
    TravaSerie(banco, esperaMaxima);
    try {
        data::Params chave;
        chave.CreateParam(data::ftFloat, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetAsFloat(nota.sequencialNotaEntrada);
        // Another station may have numbered it while this one waited.
        const std::vector<QVariant> marca = banco.SelectRow(
            QStringLiteral("SELECT USO_INTERNO, NOTA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA "
                           "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
            chave);
        if (!marca.empty() && !marca[0].isNull()) {
            banco.Commit();
            return marca[1].toDouble();
        }

        data::Params empresa;
        empresa.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(nota.empresa);
        const std::vector<QVariant> ultimo = banco.SelectRow(
            QStringLiteral("SELECT %1 MAX(SEQUENCIA_NOTA) ULTIMA_NOTA FROM VORNA_MAT.NOTA_SAIDA_SEQUENCIA "
                           "WHERE CODIGO_EMPRESA = :EMPRESA")
                .arg(nota.tag),
            empresa);
        // A company without a series gives its invoices the number 0 and
        // advances nothing.
        const double numero = ultimo.empty() || ultimo[0].isNull() ? 0 : ProximoNumero(ultimo[0].toDouble());

        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(numero);
        params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(nota.empresa);
        params.CreateParam(data::ftFloat, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))
            .SetAsFloat(nota.sequencialNotaEntrada);
        if (nota.propriedadeRural)
            params.CreateParam(data::ftFloat, QStringLiteral("PROPRIEDADE")).SetAsFloat(*nota.propriedadeRural);
        // Only this invoice's movements in the stock ledger take its number.
        banco.ExecSQL(QStringLiteral("BEGIN\n"
                                     "UPDATE %1 VORNA_MAT.NOTA_SAIDA_SEQUENCIA SET SEQUENCIA_NOTA = :NOTA\n"
                                     " WHERE CODIGO_EMPRESA = :EMPRESA;\n"
                                     "UPDATE VORNA_MAT.NOTA_ENTRADA SET USO_INTERNO = 'I', NOTA_ENTRADA = :NOTA%2\n"
                                     " WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA;\n"
                                     "UPDATE VORNA_MAT.CONTA_CORRENTE_ESTOQUE SET DOCUMENTO = :NOTA\n"
                                     " WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
                                     "   AND SEQUENCIAL_MATERIAL IN (SELECT I.SEQUENCIAL_MATERIAL\n"
                                     "     FROM VORNA_MAT.ITEM_ENTRADA I\n"
                                     "    WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA);\n"
                                     "END;")
                          .arg(nota.tag, nota.propriedadeRural ? QStringLiteral(", ID_PROPRIEDADE_RURAL = :PROPRIEDADE")
                                                               : QString()),
                      params);
        banco.Commit();
        return numero;
    } catch (...) {
        if (banco.InTransaction())
            banco.Rollback();
        throw;
    }
}

} // namespace ne::printing
