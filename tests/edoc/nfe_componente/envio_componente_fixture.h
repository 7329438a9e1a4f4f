#pragma once
// The NF-e roads of the native engine on the stand-in, against the loopback
// SEFAZ: the company's notes, the fixture TX2 of each (the engine's test lot,
// numbered and keyed as the note), the engine signing with the test
// program's certificate, and waits that are only counted.
#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/motor_nfe.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/envio_nfe_componente.h"

#include "fakes/test_pki.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/client_certificate.h"
#include "platform/ui/prompts.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace ne::edoc::nfe::testing {

inline void Executa(data::Database& db, const QString& sql,
                    std::initializer_list<std::pair<const char*, QVariant>> valores = {})
{
    data::Params params;
    for (const auto& [nome, valor] : valores) {
        const data::FieldType tipo = valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat;
        params.CreateParam(tipo, QString::fromLatin1(nome)).SetValue(valor);
    }
    db.ExecSQL(sql, params);
}

inline std::vector<QVariant> Linha(data::Database& db, const QString& sql, double id)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    return db.SelectRow(sql, params);
}

// A note of company `empresa` in typing, number `numero`, no key yet.
inline void NotaEmDigitacao(data::Database& db, double id, int numero, int forma = 1, double empresa = 1)
{
    Executa(db,
            QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                           "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, DATA_CRIACAO) VALUES (:ID, :E, 1, "
                           "'D', :F, :N, '1', 1, SYSDATE)"),
            {{"ID", id}, {"E", empresa}, {"F", forma}, {"N", numero}});
}

// The key the fixture gives note `numero` issued in form `forma`.
inline QString ChaveDeTeste(int numero, int forma = 1)
{
    const QStringList tx2 = nativo::NotaTX2(numero, 3, {{nativo::kIcmsNormal00, "01"}}, {}, "1", {},
                                            QString::number(forma));
    for (const QString& linha : tx2)
        if (linha.startsWith(u"ID_A03=NFe"))
            return linha.mid(10);
    return {};
}

// The fixture's TX2 of the note as stored: its number and emission form.
inline void MontaTX2DeTeste(TNFe& nota, const OpcoesTX2NFe&, ui::RoadLog&)
{
    data::Database& db = data::Database::ByAlias(QStringLiteral("Data_Base"), QStringLiteral("teste"));
    const auto linha =
        Linha(db, QStringLiteral("SELECT NUMERO_DOCUMENTO, FORMA_EMISSAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
              nota.id_nota);
    const int numero = linha.at(0).toInt();
    const int forma = linha.at(1).isNull() ? 1 : linha.at(1).toInt();
    *nota.NFe = nativo::NotaTX2(numero, 3, {{nativo::kIcmsNormal00, "01"}}, {}, "1", {}, QString::number(forma));
    nota.chave_acesso = ChaveDeTeste(numero, forma);
}

// The engine as the company's, signing with the test certificate, its
// SEFAZ the loopback one the process was pointed at.
inline std::unique_ptr<IComponenteNFe> MotorDeTeste(int tempoTotalMs = 20000)
{
    return std::make_unique<nativo::MotorNFe>(nativo::ConfiguracaoDeTeste(tempoTotalMs));
}

// The services of the tests: the fixture TX2, the form written as the
// server's procedure does, no carrier rule, and waits only counted. While
// it lives; the installation's services come back after.
class ServicosDeTeste {
public:
    ServicosDeTeste()
    {
        ServicosEnvioNFe s = ServicosEnvioNFePadrao();
        s.montarTX2 = MontaTX2DeTeste;
        s.inicioEnvioSincrono = [this](const QString&, const QString&, double) { return inicioSincrono; };
        s.criaComponente = [this](double) { return MotorDeTeste(tempoTotalMs); };
        s.setarFormaEmissao = [](double id, int forma, const QString&) {
            data::Database& db = data::Database::ByAlias(QStringLiteral("Data_Base"), QStringLiteral("teste"));
            Executa(db, QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = :F WHERE ID_NOTA_FISCAL = :ID"),
                    {{"F", forma}, {"ID", id}});
        };
        s.validarRegraTransportadora = [](double) {};
        s.espera = [this](int ms) {
            esperas.push_back(ms);
            if (duranteEspera)
                duranteEspera();
        };
        anteriores_ = TrocaServicosEnvioNFe(std::move(s));
    }
    ~ServicosDeTeste() { TrocaServicosEnvioNFe(std::move(anteriores_)); }
    ServicosDeTeste(const ServicosDeTeste&) = delete;
    ServicosDeTeste& operator=(const ServicosDeTeste&) = delete;

    // Lots of one note go synchronously from this date (in force); a date
    // ahead keeps them asynchronous.
    QDateTime inicioSincrono = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    int tempoTotalMs = 20000;
    std::vector<int> esperas;
    std::function<void()> duranteEspera;

private:
    ServicosEnvioNFe anteriores_;
};

} // namespace ne::edoc::nfe::testing
