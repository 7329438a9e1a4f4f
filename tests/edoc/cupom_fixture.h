#pragma once
// What the coupon tests share: the stand-in with point of sale 1 of company 1
// pointed at a fresh manager fake, the road object on the stand-in's
// connection with a tape nobody watches, and a station whose opened files and
// print jobs are recorded instead of reaching the machine's desktop and
// printers.
#include "edoc/cupom/cupom_edoc.h"

#include "fakes/manager_servidor_fake.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/office/print_spool.h"
#include "platform/ui/prompts.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <memory>

namespace ne::edoc::cupom::teste {

inline constexpr const char* kSenhaManager = "pdv-s3nh@";

// The station's spool: every job recorded, each ending as the test says.
class SpoolRegistrado final : public office::PrintSpool {
public:
    struct Trabalho {
        QString impressora;
        QString arquivo;
    };
    QList<Trabalho> trabalhos;
    office::JobState fim = office::JobState::Completed;
    QString padrao = QStringLiteral("Impressora da Estação");

    QStringList Printers() override { return {padrao}; }
    QString DefaultPrinter() override { return padrao; }
    int Submit(const QString& printer, const QString& pdfPath, int, const QString&) override
    {
        trabalhos.push_back({printer, pdfPath});
        return int(trabalhos.size());
    }
    office::JobState State(const QString&, int) override { return fim; }
    void Cancel(const QString&, int) override {}
    QStringList Arquivos() const
    {
        QStringList arquivos;
        for (const Trabalho& t : trabalhos)
            arquivos << t.arquivo;
        return arquivos;
    }
};

class CupomFixture : public ::testing::Test {
protected:
    CupomFixture() : fita(semNinguem)
    {
        ui::App();
        servidor = std::make_unique<test::ManagerServidorFake>(QStringLiteral("11222333000181"),
                                                               QStringLiteral("SERRA_AZUL"), QStringLiteral("demo"),
                                                               QString::fromUtf8(kSenhaManager));
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("HOST")).SetAsString(servidor->Host());
        params.CreateParam(data::ftString, QStringLiteral("PORTA")).SetAsString(servidor->Porta());
        params.CreateParam(data::ftString, QStringLiteral("SENHA")).SetAsString(QString::fromUtf8(kSenhaManager));
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_PDV.PARAMETROS SET EDOC_HOST = :HOST, EDOC_PORTA = :PORTA, "
                                            "EDOC_SENHA = :SENHA WHERE CODIGO_EMPRESA = 1"),
                             params);
        Configura(cupom);
    }

    // The road reads the point of sale's settings again (after a test changed them).
    void Configura(CupomEdoc& road)
    {
        road.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
        road.arquivos = {.abre = [this](const QString& a) { abertos << a; return true; }};
        road.spool = &spool;
    }
    void Sql(const QString& sql, data::Params params = {}) { standIn.Db().ExecSQL(sql, params); }
    QVariant Coluna(double id, const QString& coluna)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        const auto linha = standIn.Db().SelectRow(
            QStringLiteral("SELECT %1 FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID").arg(coluna), params);
        return linha.empty() ? QVariant() : linha.front();
    }
    QString Situacao(double id) { return Coluna(id, QStringLiteral("SITUACAO")).toString(); }
    QString Chave(double id) { return Coluna(id, QStringLiteral("CHAVE_ACESSO")).toString(); }
    int Pedidos(const QString& operacao) const
    {
        int n = 0;
        for (const test::ReceivedRequest& p : servidor->Requests())
            n += p.path.endsWith(QStringLiteral("/") + operacao);
        return n;
    }
    // A server document for the coupon's key, with its protocol and XML.
    test::DocumentoManager Documento(double id, const QString& situacao)
    {
        test::DocumentoManager d;
        d.chave = Chave(id);
        d.situacao = situacao;
        d.protocolo = QStringLiteral("342260000008201");
        d.dtAutorizacao = QStringLiteral("19/12/2026 10:20:30");
        d.cupom = true;
        d.xml = QStringLiteral("<nfeProc><NFe><infNFe Id=\"NFe%1\"/></NFe></nfeProc>").arg(d.chave);
        return d;
    }
    QString Tape() const { return Tape(fita); }
    static QString Tape(const ui::RoadLog& log) { return log.Texts().join(u'\n'); }
    QStringList Vermelhas() const { return Vermelhas(fita); }
    static QStringList Vermelhas(const ui::RoadLog& log)
    {
        QStringList linhas;
        for (const ui::LogLine& l : log.Lines())
            if (l.color == ui::LogColor::Red)
                linhas << l.text;
        return linhas;
    }

    test::StandInDb standIn;
    std::unique_ptr<test::ManagerServidorFake> servidor;
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog fita;
    SpoolRegistrado spool;
    QStringList abertos;
    CupomEdoc cupom{&standIn.Db()};
};

} // namespace ne::edoc::cupom::teste
