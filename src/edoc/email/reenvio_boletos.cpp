#include "edoc/email/reenvio_boletos.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "payments/boleto/selecao.h"
#include "platform/data/database.h"
#include "platform/data/params.h"

namespace ne::edoc::email {
namespace {

// IN-list keys of the run: the notes, and the exit notes whose slips the
// slip form handles.
constexpr int kNotas = 7;
constexpr int kNotasSaida = 9;

data::Database& BancoDosBoletos()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("reenvio de boletos"));
}

// The exit notes of the listed notes whose charge species (the order's,
// else the note's own) is not the customer's own charge.
std::vector<double> NotasSaidaComBoleto()
{
    data::Params p;
    p.CreateParam(data::ftInteger, QStringLiteral("CHAVE")).SetAsInteger(kNotas);
    std::vector<double> notas;
    for (const std::vector<QVariant>& linha :
         BancoDosBoletos().SelectRows(QStringLiteral("SELECT S.SEQUENCIAL_NOTA_SAIDA FROM VORNA_MAT.NOTA_SAIDA S "
                                           "LEFT JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
                                           "LEFT JOIN VORNA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = "
                                           "NVL(P.ID_ESPECIE_COBRANCA, S.ID_ESPECIE_COBRANCA) "
                                           "WHERE S.ID_NOTA_FISCAL IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN "
                                           "WHERE CHAVE = :CHAVE) AND NVL(E.TIPO, ' ') <> 'CA' "
                                           "ORDER BY S.SEQUENCIAL_NOTA_SAIDA DESC"),
                            p))
        notas.push_back(linha[0].toDouble());
    return notas;
}

// The remittance kind of the first title's default account; "SM" when the
// account names none.
QString TipoRemessa(payments::boleto::AbaGerenciador aba)
{
    const bool listaNotas = aba != payments::boleto::AbaGerenciador::Outra;
    const QList<QVariantMap> titulos = payments::boleto::SelecionaTitulosBoleto(
        BancoDosBoletos(), listaNotas ? payments::boleto::TextoSelecao::Avulso : payments::boleto::TextoSelecao::Laser,
        payments::boleto::OrigemSelecao::Notas, {0, QDate::currentDate()});
    if (titulos.isEmpty())
        return QStringLiteral("SM");
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("CONTA"))
        .SetAsFloat(titulos.first().value(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")).toDouble());
    const std::vector<QVariant> conta = BancoDosBoletos().SelectRow(
        QStringLiteral("SELECT TIPO_REMESSA FROM VORNA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = :CONTA"), p);
    const QString tipo = conta.empty() ? QString() : conta[0].toString().trimmed();
    return tipo.isEmpty() ? QStringLiteral("SM") : tipo;
}

// The run's IN-lists are emptied however it ends, so the next run of the
// session starts from its own notes.
class ListasDaExecucao {
public:
    ListasDaExecucao() { Limpa(); }
    ~ListasDaExecucao()
    {
        try {
            Limpa();
        } catch (...) {
            // A lost connection leaves nothing more to clean.
        }
    }
    ListasDaExecucao(const ListasDaExecucao&) = delete;
    ListasDaExecucao& operator=(const ListasDaExecucao&) = delete;

private:
    static void Limpa()
    {
        core::LimpaClausulaIn(kNotas);
        core::LimpaClausulaIn(kNotasSaida);
    }
};

} // namespace

void ReenviaBoletos(const std::vector<NotaComBoletos>& notas, payments::boleto::AbaGerenciador aba, ui::RoadLog& log)
{
    try {
        const ListasDaExecucao listas;
        for (const NotaComBoletos& nota : notas)
            if (nota.situacao.startsWith(u'A'))
                core::InsereClausulaIn(kNotas, nota.idNotaFiscal);
        const std::vector<double> notasSaida = NotasSaidaComBoleto();
        if (notasSaida.empty())
            return;
        for (double notaSaida : notasSaida)
            core::InsereClausulaIn(kNotasSaida, notaSaida);
        if (TipoRemessa(aba) != u"SM")
            return;
        payments::boleto::TF_eDocImpressaoBoleto form(BancoDosBoletos(), log, aba);
        form.EnviaBoletoApenasSeNaoExistir(true);
        form.logGerenciador = [&log](const QString& linha) { log.Write(linha); };
        log.Write({});
        log.Write(QStringLiteral("Iniciando geração e envio dos Boletos..."));
        if (form.GerenciarGeracaoBoleto(payments::boleto::opReenviar, true, false, false))
            log.Write(QStringLiteral("Geração dos Boletos Concluída..."), ui::LogColor::Green);
        else
            log.Write(QStringLiteral("Falha no Envio dos Boletos!"), ui::LogColor::Red);
    } catch (const ui::PromptFailure&) {
        throw;  // an unattended road was stopped: its caller tells
    } catch (const std::exception& erro) {
        log.Write(QString::fromUtf8(erro.what()), ui::LogColor::Red);
    }
}

} // namespace ne::edoc::email
