// The CT-e through the manager server fake, on the demo's CT-e of company 1:
// the batch before layout 4.00 and the one-by-one send from 4.00 on, what
// each answer leaves in the CT-e row, the resolve of a CT-e in processing
// (7706) and the server's CT-e mode.
#include "edoc/cte/servidor_cte.h"

#include "edoc/manager_cliente.h"
#include "fakes/manager_servidor_fake.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace ne::edoc::cte {
namespace {

using test::DocumentoManager;

constexpr double k7601 = 7601;  // series 1, number 12
constexpr double k7605 = 7605;  // number 15, CST 60
constexpr double k7606 = 7606;  // number 16
constexpr double k7607 = 7607;  // number 17
constexpr double k7706 = 7706;  // in processing

class ServidorCTeTest : public ::testing::Test {
protected:
    ServidorCTeTest() : servidor(QStringLiteral("11222333000181"), "SERRA AZUL", "integra", "s3nh@")
    {
        ConfiguracaoManager c;
        c.host = servidor.Host();
        c.porta = servidor.Porta();
        c.grupo = QStringLiteral("SERRA AZUL");
        c.usuario = QStringLiteral("integra");
        c.senha = QStringLiteral("s3nh@");
        c.delimitador = QStringLiteral("|");
        c.cnpj = QStringLiteral("11222333000181");
        cliente.Configura(c);
        cliente.DefineLimites({2000, 4000});
    }

    void Exec(const QString& sql, data::Params params = {}) { standIn.Db().ExecSQL(sql, params); }
    std::vector<QVariant> Linha(const QString& colunas, double id)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return standIn.Db().SelectRow(QStringLiteral("SELECT %1 FROM VORNA_FIS.CTE WHERE ID_CTE = :ID").arg(colunas), p);
    }
    QString Situacao(double id) { return Linha(QStringLiteral("SITUACAO"), id)[0].toString(); }
    QString Chave(double id) { return Linha(QStringLiteral("CHAVE_ACESSO"), id)[0].toString(); }
    int Cancelamentos(double id)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return standIn.Db()
            .SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.CTE_CANCELAMENTO WHERE ID_CTE = :ID"), p)[0]
            .toInt();
    }
    int Pedidos(const QString& caminho) const
    {
        int n = 0;
        for (const test::ReceivedRequest& p : servidor.Requests())
            n += p.path == caminho;
        return n;
    }
    void Layout(const char* versao)
    {
        Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = :VERSAO WHERE CODIGO_EMPRESA = 1"),
             ne::test::Valores({{"VERSAO", QString::fromLatin1(versao)}}));
    }
    core::TRetornoManager Envia(const std::vector<double>& ids, int posicaoModo = 0)
    {
        ContextoCTeServidor contexto{cliente, log, FormaEmissaoCTeServidor(posicaoModo), QStringLiteral("SEFAZ fora")};
        return EnviarLoteCTeServidor(contexto, LeCTeServidor(ids));
    }
    static bool Contem(const ui::RoadLog& registro, const QString& texto, ui::LogColor cor)
    {
        for (const ui::LogLine& l : registro.Lines())
            if (l.text.contains(texto) && l.color == cor)
                return true;
        return false;
    }
    bool Contem(const QString& texto, ui::LogColor cor) const { return Contem(log, texto, cor); }
    static std::string Log(const ui::RoadLog& registro) { return registro.Texts().join(u'\n').toStdString(); }
    std::string Log() const { return Log(log); }

    // The fake serves through the application's event loop: made first.
    const bool aplicacao = (ui::App(), true);
    test::StandInDb standIn;
    test::ManagerServidorFake servidor;
    ClienteManager cliente;
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log{semNinguem};
};

TEST_F(ServidorCTeTest, ABatchBefore400CarriesTheCTeThatPassTheCheckAndWritesEachOutcome)
{
    Layout("3.00");
    // CST 60 without the retained value: refused by the check, not sent.
    Exec(QStringLiteral("UPDATE VORNA_FIS.CTE_DADOS_EMISSAO SET ICMS_VALOR = NULL WHERE ID_CTE_DADOS = 7605"));
    DocumentoManager denegado;
    denegado.situacao = QStringLiteral("DENEGADA");
    denegado.cstat = QStringLiteral("110");
    denegado.motivo = QStringLiteral("Uso Denegado");
    servidor.RoteiroCTe(Chave(k7607), denegado);
    DocumentoManager cancelado;
    cancelado.situacao = QStringLiteral("CANCELADA");
    cancelado.cstat = QStringLiteral("101");
    cancelado.motivo = QStringLiteral("Cancelamento de CT-e homologado");
    cancelado.dtCancelamento = QStringLiteral("18/12/2026 16:00:00");
    cancelado.xmlCancelamento = QStringLiteral("<procEventoCTe><retEventoCTe/></procEventoCTe>");
    servidor.RoteiroCTe(Chave(k7606), cancelado);
    // A line of a CT-e this send did not carry is skipped.
    servidor.AoReceber(QStringLiteral("/ManagerAPIWeb/cte/consulta"), [this] {
        DocumentoManager estranho;
        estranho.chave = QStringLiteral("42261211222333000181570010000099991000099990");
        estranho.lote = servidor.LotesCTe().last().idLote;
        servidor.Adiciona(estranho);
    });

    Envia({k7601, k7605, k7606, k7607});

    ASSERT_EQ(servidor.LotesCTe().size(), 1) << Log();
    const auto& lote = servidor.LotesCTe().front();
    EXPECT_EQ(lote.chaves, (QStringList{Chave(k7601), Chave(k7606), Chave(k7607)}));
    EXPECT_EQ(lote.linhas.front(), QStringLiteral("Formato=tx2"));
    EXPECT_FALSE(lote.idLote.isEmpty());
    EXPECT_TRUE(log.Texts().contains(QStringLiteral("CTe 12 adicionado ao lote."))) << Log();
    EXPECT_EQ(Situacao(k7605), QStringLiteral("D"));

    const std::vector<QVariant> autorizado = Linha(QStringLiteral("SITUACAO, NUMERO_PROTOCOLO, DATA_AUTORIZACAO, ARQUIVO_CTE"), k7601);
    EXPECT_EQ(autorizado[0].toString(), QStringLiteral("A"));
    EXPECT_TRUE(autorizado[1].toString().startsWith(QStringLiteral("342260000")));
    EXPECT_EQ(autorizado[2].toDateTime(), QDateTime(QDate(2026, 12, 18), QTime(15, 20, 30)));
    EXPECT_TRUE(autorizado[3].toString().startsWith(QStringLiteral("<cteProc"))) << autorizado[3].toString().toStdString();
    EXPECT_TRUE(Contem(QStringLiteral("CTe: 12 : Resultado: 100  Autorizado o uso do CT-e"), ui::LogColor::Green)) << Log();

    EXPECT_EQ(Situacao(k7607), QStringLiteral("G"));
    EXPECT_EQ(Cancelamentos(k7607), 1) << "the denied CT-e is cancelled at the server once";

    const std::vector<QVariant> c = Linha(QStringLiteral("SITUACAO, DATA_CANCELAMENTO, XML_CANCELAMENTO"), k7606);
    EXPECT_EQ(c[0].toString(), QStringLiteral("C"));
    EXPECT_EQ(c[1].toDateTime(), QDateTime(QDate(2026, 12, 18), QTime(16, 0)));
    EXPECT_EQ(c[2].toString(), QStringLiteral("<procEventoCTe><retEventoCTe/></procEventoCTe>"));
    EXPECT_EQ(Cancelamentos(k7606), 1);
}

TEST_F(ServidorCTeTest, From400EachCTeGoesAloneAndIsAskedForByKey)
{
    Layout("4.00");
    DocumentoManager rejeitado;
    rejeitado.situacao = QStringLiteral("REJEITADA");
    rejeitado.cstat = QStringLiteral("539");
    rejeitado.motivo = QStringLiteral("Rejeicao: Duplicidade de CT-e com diferenca na Chave de Acesso");
    servidor.RoteiroCTe(Chave(k7607), rejeitado);

    const core::TRetornoManager ultimo = Envia({k7601, k7607});

    ASSERT_EQ(servidor.LotesCTe().size(), 2) << Log();
    for (const auto& lote : servidor.LotesCTe()) {
        EXPECT_EQ(lote.chaves.size(), 1);
        EXPECT_TRUE(lote.idLote.isEmpty()) << "no batch from 4.00 on";
    }
    EXPECT_EQ(Situacao(k7601), QStringLiteral("A"));
    // Anything but an authorisation waits for the resolve, and is told.
    EXPECT_EQ(Situacao(k7607), QStringLiteral("P"));
    EXPECT_TRUE(Contem(QStringLiteral("CTe: 17 : Resultado: 539  Rejeicao: Duplicidade"), ui::LogColor::Red)) << Log();
    EXPECT_EQ(ultimo.id_documento, k7607);
    EXPECT_TRUE(log.Texts().contains(QStringLiteral("CTe 12 aguardando retorno da SEFAZ"))) << Log();
}

TEST_F(ServidorCTeTest, NothingIsPostedWhenNoCTePassesTheCheckOrTheServerNumbersCTe)
{
    Exec(QStringLiteral("UPDATE VORNA_FIS.CTE_DADOS_EMISSAO SET ICMS_VALOR = NULL WHERE ID_CTE_DADOS = 7605"));
    for (const char* versao : {"3.00", "4.00"}) {
        SCOPED_TRACE(versao);
        Layout(versao);
        Envia({k7605});
        EXPECT_EQ(Pedidos(QStringLiteral("/ManagerAPIWeb/cte/envia")), 0) << Log();
        EXPECT_EQ(Situacao(k7605), QStringLiteral("D"));
    }

    servidor.DefineNumeroAutomatico(QStringLiteral("cte"), true);
    try {
        Envia({k7601});
        ADD_FAILURE() << "a server that numbers CT-e itself must refuse the send";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Atenção! Operação não permitida!\n"
                                                              "    O ducumento CT-e está com numeração\n"
                                                              "      automática ativa no ManagerEdoc."));
    }
    EXPECT_EQ(Situacao(k7601), QStringLiteral("D"));
    EXPECT_EQ(Pedidos(QStringLiteral("/ManagerAPIWeb/cte/envia")), 0);
}

TEST_F(ServidorCTeTest, TheResolveWritesTheServersStateAndDiscardsOnlyWhatTheServerRefused)
{
    struct Caso {
        const char* nome;
        QString situacaoServidor;
        QString motivo;
        QByteArray respostaResolve;  // empty: the server's own; "-": no answer at all
        QString situacao;
        int descartes;
        QString linha;
        ui::LogColor cor;
    };
    const Caso casos[] = {
        {"final without a reason", QStringLiteral("AUTORIZADA"), {}, {}, QStringLiteral("A"), 0,
         QStringLiteral("CTe Resolvido, faça as correções e transmita novamente"), ui::LogColor::Green},
        {"SEFAZ paralysed", QStringLiteral("ENVIADA"), {}, "EXCEPTION|EspdManCTeException|108 - Servico Paralisado Momentaneamente",
         QStringLiteral("D"), 1, QStringLiteral("SEFAZ: Serviço paralizado Momentaneamente"), ui::LogColor::Red},
        {"108 alone is no paralysis", QStringLiteral("ENVIADA"), {}, "OK 108", QStringLiteral("P"), 0,
         QStringLiteral("Processando retorno..."), ui::LogColor::Black},
        {"no answer: SEFAZ may have authorised it", QStringLiteral("ENVIADA"), {}, "-", QStringLiteral("P"), 0,
         QStringLiteral("continua em processamento"), ui::LogColor::Red},
        {"the server holds no handle", QStringLiteral("ENVIADA"), {},
         "EXCEPTION|EspdManCTeHandleNotFoundException|CTe sem handle", QStringLiteral("D"), 0,
         QStringLiteral("EspdManCTeHandleNotFoundException"), ui::LogColor::Red},
    };
    const QString chave = Chave(k7706);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Exec(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = 7706"));
        ui::RoadLog registro{semNinguem};
        const int descartesAntes = Pedidos(QStringLiteral("/ManagerAPIWeb/cte/descarta"));
        DocumentoManager doc;
        doc.chave = chave;
        doc.situacao = c.situacaoServidor;
        doc.motivo = c.motivo;
        doc.protocolo = QStringLiteral("342260000077061");
        doc.dtAutorizacao = QStringLiteral("18/12/2026 15:20:30");
        servidor.Adiciona(doc);
        // The silent server's wait is the client's time limit: a short one.
        cliente.DefineLimites(c.respostaResolve == "-" ? LimitesManager{500, 800} : LimitesManager{2000, 4000});
        if (c.respostaResolve == "-")
            servidor.SilenciaProxima(QStringLiteral("/ManagerAPIWeb/cte/resolve"));
        else if (!c.respostaResolve.isEmpty())
            servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/cte/resolve"), c.respostaResolve);

        ContextoCTeServidor contexto{cliente, registro, FormaEmissaoCTeServidor(0), {}};
        ResolverCTeServidor(contexto, k7706, chave);

        EXPECT_EQ(Situacao(k7706), c.situacao) << Log(registro);
        EXPECT_EQ(Pedidos(QStringLiteral("/ManagerAPIWeb/cte/descarta")) - descartesAntes, c.descartes);
        EXPECT_TRUE(Contem(registro, c.linha, c.cor)) << Log(registro);
    }
}

TEST_F(ServidorCTeTest, TheServersModeIsSwitchedAndReadBack)
{
    const auto modos = {std::pair{0, QStringLiteral("Normal")}, std::pair{1, QStringLiteral("FS-DA")},
                        std::pair{2, QStringLiteral("SVC-RS")}, std::pair{3, QStringLiteral("SVC-SP")},
                        std::pair{9, QStringLiteral("Normal")}};
    for (const auto& [posicao, texto] : modos)
        EXPECT_EQ(FormaEmissaoCTeServidor(posicao).descricao, texto) << posicao;
    EXPECT_EQ(FormaEmissaoCTeServidor(3).codigo, 8);

    ContextoCTeServidor contexto{cliente, log, FormaEmissaoCTeServidor(1), {}};
    AlterarModoCTe(contexto, QStringLiteral("FS-DA"));
    EXPECT_EQ(servidor.Modo(QStringLiteral("cte")), QStringLiteral("FSDA"));
    QString ambiente;
    EXPECT_EQ(RetornaModoCTe(cliente, ambiente), QStringLiteral("CONTINGENCIA"));
    EXPECT_EQ(ambiente, QStringLiteral("Produção"));

    AlterarModoCTe(contexto, QStringLiteral("Normal"));
    EXPECT_EQ(RetornaModoCTe(cliente, ambiente), QStringLiteral("NORMAL"));
}

} // namespace
} // namespace ne::edoc::cte
