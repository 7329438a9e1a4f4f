/*
 * Reads the lot-send timing from one INI file, keeps the printer choice in another, and inserts
 * audit rows in the database. Each INI function takes an explicit path or works out a default
 * folder, and all of them use the section NFe. Failures are told in three ways: a bad setting
 * raises, a printer file that can't be read or written gives an empty text or false, and an audit
 * error is swallowed. No state is kept between calls, so an edited INI file takes effect at the
 * next read.
 */
#include "edoc/janelas/config_nfe.h"

#include "core/data_module.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/gerenciador_edoc.h"
#include "platform/data/database.h"
#include "platform/data/params.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <stdexcept>

namespace ne::edoc::janelas {
namespace {

// A missing key and a blank value both give `padrao`, which is returned without being checked
// against the bounds. Both bounds are inclusive: with 500 to 120000, "500" passes and "499"
// raises.
int LeInteiro(const QSettings& ini, const QString& arquivo, const QString& chave, int padrao, int minimo, int maximo)
{
    const QString texto = ini.value(QStringLiteral("NFe/") + chave).toString().trimmed();
    if (texto.isEmpty())
        return padrao;
    bool ok = false;
    const int valor = texto.toInt(&ok);
    // `ok` has to be tested besides the range: toInt gives 0 for text such as "2.5" or a number
    // too large for int, and 0 is within bounds where the minimum is 0, as for NumeroTentativas.
    if (!ok || valor < minimo || valor > maximo)
        throw std::runtime_error(QStringLiteral("Valor inválido \"%1\" na chave %2 da seção NFe do arquivo %3: "
                                                "informe um número inteiro de %4 a %5.")
                                     .arg(texto, chave, arquivo)
                                     .arg(minimo)
                                     .arg(maximo)
                                     .toStdString());
    return valor;
}

} // namespace

ConfiguracaoNFe LeConfiguracaoNFe(const QString& arquivo)
{
    const QString caminho = arquivo.isEmpty() ? QDir(PastaDosComponentes()).filePath(QStringLiteral("nfeConfig.ini"))
                                              : arquivo;
    ConfiguracaoNFe c;
    if (!QFileInfo::exists(caminho))
        return c;
    const QSettings ini(caminho, QSettings::IniFormat);
    // The struct's own initial values go in as the defaults, so they are written in one place
    // only.
    c.intervaloConsultaMs = LeInteiro(ini, caminho, QStringLiteral("IntervaloConsulta"), c.intervaloConsultaMs,
                                      kIntervaloMinimoMs, kIntervaloMaximoMs);
    c.numeroTentativas =
        LeInteiro(ini, caminho, QStringLiteral("NumeroTentativas"), c.numeroTentativas, 0, kTentativasMaximas);
    return c;
}

namespace {

// Empty when the system gives no temporary folder.
QString ArquivoEDoc(const QString& arquivo)
{
    if (!arquivo.isEmpty())
        return arquivo;
    const QString pasta = RetornaPastaTemporaria();
    return pasta.isEmpty() ? QString() : QDir(pasta).filePath(QStringLiteral("eDOC.ini"));
}

} // namespace

QString LeImpressoraEDoc(const QString& arquivo)
{
    const QString caminho = ArquivoEDoc(arquivo);
    if (caminho.isEmpty() || !QFileInfo::exists(caminho))
        return {};
    const QSettings ini(caminho, QSettings::IniFormat);
    return ini.value(QStringLiteral("NFe/Printer")).toString();
}

bool GravaImpressoraEDoc(const QString& impressora, const QString& arquivo)
{
    const QString caminho = ArquivoEDoc(arquivo);
    if (caminho.isEmpty())
        return false;
    QSettings ini(caminho, QSettings::IniFormat);
    ini.setValue(QStringLiteral("NFe/Printer"), impressora);
    // Writes the file now. Without it the write would wait for the destructor, after the status
    // had been read, and a failure would be returned as success.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QStringList ListaImpressorasEDoc(const QStringList& instaladas)
{
    QStringList lista = instaladas;
    if (!lista.isEmpty())
        lista << QString();
    return lista;
}

void RegistraLogRetorno(const QString& form, const QString& action, const QString& obs)
{
    data::Database* banco = nullptr;
    bool propria = false;
    try {
        data::Database& db = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("gerenciador e-Doc"));
        banco = &db;
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("FORM")).SetAsString(form);
        params.CreateParam(data::ftString, QStringLiteral("ACAO")).SetAsString(action);
        params.CreateParam(data::ftString, QStringLiteral("OBS")).SetAsString(obs);
        // When the caller already has a transaction open, the row joins it and is committed or
        // rolled back with it. Otherwise a transaction is opened here and committed at once.
        propria = !db.InTransaction();
        if (propria)
            db.StartTransaction();
        // USER and SYSDATE are evaluated by the database, so the row carries the session's
        // database user and the server's clock, not the workstation's.
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA.LOG_VORNA (USUARIO, DATA, FORM, ACTION, OBSERVACAO) "
                                  "VALUES (USER, SYSDATE, :FORM, :ACAO, :OBS)"),
                   params);
        if (propria)
            db.Commit();
    } catch (...) {
        // The audit line never stops the operation it records.
        try {
            // Rolls back only a transaction opened here; the caller's is left for the caller to
            // end. `banco` is still null when the lookup by alias failed, and the rollback can
            // itself raise, hence the inner try.
            if (banco && propria && banco->InTransaction())
                banco->Rollback();
        } catch (...) {
        }
    }
}

} // namespace ne::edoc::janelas
