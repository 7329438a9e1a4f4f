#include "edoc/cte_impressao/carta_frete.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/report/preview.h"
#include "platform/report/printing.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/util/format.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ne::edoc::cte_impressao {
namespace {

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("carta frete"));
}

// Key 5: the CT-e whose letters were printed before; key 6: never printed.
constexpr int kChaveReimpressao = 5;
constexpr int kChavePrimeira = 6;

const QString kSelectCTeSelecionados = QStringLiteral(
    "SELECT C.ID_CTE, C.NUMERO_CTE, C.SITUACAO, NVL(C.FORMA_EMISSAO, 1) FORMA_EMISSAO, "
    "CASE WHEN EXISTS (SELECT 1 FROM VORNA_FIS.CTE_CARTA_FRETE CF JOIN VORNA_FIS.CTE_CARTA_FRETE_EMISSAO CE "
    "ON CE.ID_CTE_CARTA_FRETE = CF.SEQUENCIAL_CARTA_FRETE WHERE CF.ID_CTE = C.ID_CTE) THEN 1 ELSE 0 END IMPRESSA "
    "FROM VORNA_FIS.CTE C WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 1) "
    "ORDER BY NVL(C.ESPECIE, 'CTe'), C.SERIE, C.NUMERO_CTE");

// One row per letter. A CT-e's first trip order and first driver count.
const QString kSelectCartasFrete = QStringLiteral(
    "SELECT CF.SEQUENCIAL_CARTA_FRETE, C.ID_CTE, C.SERIE, C.NUMERO_CTE NUMERO_DOCUMENTO, C.CHAVE_ACESSO, "
    "CF.DATA_EMISSAO, VP.ID_CTE_VIAGEM, VP.REGISTRO_CIOT, C.EMITENTE_ID_ENTIDADE, "
    "(SELECT MAX(PV.RETIRAR_CABECALHO_CARTA_FRETE) FROM VORNA_VEN.PARAMETROS PV "
    "WHERE PV.SEQUENCIAL_TRANSPORTADORA = C.EMITENTE_ID_ENTIDADE) RETIRAR_CABECALHO, "
    "NVL(CF.TOTAL_SUBCONTRATACAO, 0) TOTAL_SUBCONTRATACAO, NVL(VP.CARTA_FRETE_SEGURO_VALOR, 0) VALOR_SEGURO, "
    "NVL(VP.CARTA_FRETE_PEDAGIO_VALOR, 0) VALOR_PEDAGIO, NVL(VP.VALOR_INSS_SUBCONTRATADO, 0) VALOR_INSS, "
    "NVL(VP.VALOR_SEST_SENAT_SUBCONTRATADO, 0) VALOR_SISTSENAT, NVL(VP.VALOR_IRRF_SUBCONTRATADO, 0) VALOR_IRRF, "
    "NVL(C.SUBCONTRATADO_ADIANTAMENTO, 0) SUBCONTRATADO_ADIANTAMENTO, NVL(CF.OUTROS_DESCONTOS, 0) OUTROS_DESCONTOS, "
    "E.RAZAO_SOCIAL EMITENTE_RAZAO_SOCIAL, E.CGC EMITENTE_CNPJ, E.INSCRICAO_ESTADUAL EMITENTE_INSCRICAO_ESTADUAL, "
    "E.CEP EMITENTE_CEP, E.UF EMITENTE_UF, T.NOME TOMADOR_NOME, T.CPF_CNPJ TOMADOR_CNPJ, "
    "X.NOME EXPEDIDOR_NOME, X.ENDERECO EXPEDIDOR_ENDERECO, B.NOME RECEBEDOR_NOME, B.ENDERECO RECEBEDOR_ENDERECO, "
    "S.NOME SUBCONTRATADO_NOME, S.CPF_CNPJ SUBCONTRATADO_CPF_CNPJ, S.ENDERECO SUBCONTRATADO_ENDERECO, "
    "S.CIDADE SUBCONTRATADO_CIDADE, S.UF SUBCONTRATADO_UF, S.FONE SUBCONTRATADO_FONE, "
    "S.RG_INSCRICAO SUBCONTRATADO_RG, CASE WHEN EXISTS (SELECT 1 FROM VORNA_VEN.TRANSPORTADORA TR "
    "WHERE TR.ID_ENTIDADE = S.ID_ENTIDADE) THEN 1 ELSE 0 END SUBCONTRATADO_TRANSPORTADORA, "
    "M.NOME MOTORISTA_NOME, M.CPF MOTORISTA_CPF, ME.RG_INSCRICAO MOTORISTA_RG, ME.FONE MOTORISTA_FONE, "
    "D.PRODUTO_PREDOMINANTE, C.VALOR_TOTAL_CARGA, D.EMITENTE_LOGRADOURO DADOS_EMITENTE_LOGRADOURO, "
    "D.EMITENTE_NUMERO DADOS_EMITENTE_NUMERO, D.EMITENTE_BAIRRO DADOS_EMITENTE_BAIRRO, "
    "D.EMITENTE_CIDADE DADOS_EMITENTE_CIDADE, D.EMITENTE_UF DADOS_EMITENTE_UF, D.EMITENTE_CEP DADOS_EMITENTE_CEP, "
    "C.VALOR_TOTAL_SERVICO VALOR_PRESTACAO_SERVICO_TOTAL, CF.VALOR_SUBCONTRATACAO VALOR_COMBINADO, "
    "CF.QUANTIDADE_ENTREGUE, CF.PERCENTUAL_TOLERANCIA, CF.TIPO_TOLERANCIA, "
    "V1.NUMERO_PLACA PLACA1, SUBSTR(V1.DESCRICAO, 1, 30) MARCA1, V1.CIDADE_PLACA CIDADE_PLACA1, V1.UF_PLACA UF_PLACA1, "
    "V2.NUMERO_PLACA PLACA2, SUBSTR(V2.DESCRICAO, 1, 30) MARCA2, V2.CIDADE_PLACA CIDADE_PLACA2, V2.UF_PLACA UF_PLACA2, "
    "V3.NUMERO_PLACA PLACA3, SUBSTR(V3.DESCRICAO, 1, 30) MARCA3, V3.CIDADE_PLACA CIDADE_PLACA3, V3.UF_PLACA UF_PLACA3, "
    "V4.NUMERO_PLACA PLACA4, SUBSTR(V4.DESCRICAO, 1, 30) MARCA4, V4.CIDADE_PLACA CIDADE_PLACA4, V4.UF_PLACA UF_PLACA4 "
    "FROM VORNA_FIS.CTE C JOIN VORNA_FIS.CTE_CARTA_FRETE CF ON CF.ID_CTE = C.ID_CTE "
    "LEFT JOIN VORNA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE_VIAGEM_PEDIDO = (SELECT MIN(P.ID_CTE_VIAGEM_PEDIDO) "
    "FROM VORNA_FIS.CTE_VIAGEM_PEDIDO P WHERE P.ID_CTE = C.ID_CTE) "
    "LEFT JOIN VORNA_FIS.CTE_VIAGEM V ON V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM "
    "LEFT JOIN VORNA_FRO.EQUIPAMENTO V1 ON V1.CODIGO_EQUIPAMENTO = V.CODIGO_VEICULO "
    "LEFT JOIN VORNA_FRO.EQUIPAMENTO V2 ON V2.CODIGO_EQUIPAMENTO = V.CODIGO_VEICULO2 "
    "LEFT JOIN VORNA_FRO.EQUIPAMENTO V3 ON V3.CODIGO_EQUIPAMENTO = V.CODIGO_VEICULO3 "
    "LEFT JOIN VORNA_FRO.EQUIPAMENTO V4 ON V4.CODIGO_EQUIPAMENTO = V.CODIGO_VEICULO4 "
    "LEFT JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
    "LEFT JOIN VORNA_FIS.CTE_DADOS_EMISSAO D ON D.ID_CTE_DADOS = C.ID_CTE "
    "LEFT JOIN VORNA_VEN.ENTIDADE S ON S.ID_ENTIDADE = C.SUBCONTRATADO_ID_ENTIDADE "
    "LEFT JOIN VORNA_VEN.ENTIDADE T ON T.ID_ENTIDADE = CASE C.TOMADOR_PAPEL WHEN 0 THEN C.REMETENTE_ID_ENTIDADE "
    "WHEN 1 THEN C.EXPEDIDOR_ID_ENTIDADE WHEN 2 THEN C.RECEBEDOR_ID_ENTIDADE WHEN 3 THEN C.DESTINATARIO_ID_ENTIDADE "
    "ELSE C.TOMADOR_ID_ENTIDADE END "
    "LEFT JOIN VORNA_VEN.ENTIDADE X ON X.ID_ENTIDADE = C.EXPEDIDOR_ID_ENTIDADE "
    "LEFT JOIN VORNA_VEN.ENTIDADE B ON B.ID_ENTIDADE = C.RECEBEDOR_ID_ENTIDADE "
    "LEFT JOIN VORNA_FIS.CTE_MOTORISTA M ON M.ID_CTE_MOTORISTA = (SELECT MIN(CM.ID_CTE_MOTORISTA) "
    "FROM VORNA_FIS.CTE_MOTORISTA CM WHERE CM.ID_CTE = C.ID_CTE) "
    // The driver's registry entry, found by the CPF the CT-e names.
    "LEFT JOIN VORNA_VEN.ENTIDADE ME ON ME.ID_ENTIDADE = (SELECT MIN(EM.ID_ENTIDADE) FROM VORNA_VEN.ENTIDADE EM "
    "WHERE VORNA.SO_NUMERO(EM.CPF_CNPJ) = VORNA.SO_NUMERO(M.CPF)) "
    "WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = :CHAVE) "
    "ORDER BY C.SERIE, C.NUMERO_CTE, CF.SEQUENCIAL_CARTA_FRETE");

// The fields the road adds to each letter's row.
const QStringList kCamposCalculados{
    QStringLiteral("NUMERO_CARTA_FRETE"), QStringLiteral("SALDO_RECEBER"),  QStringLiteral("EXPEDIDOR"),
    QStringLiteral("RECEBEDOR"),          QStringLiteral("FUNCIONARIO"),     QStringLiteral("QUANTIDADE_CARGA"),
    QStringLiteral("NOTAS_FISCAIS"),      QStringLiteral("EMITENTE_LOGRADOURO_COMPLETO"),
    QStringLiteral("EMITENTE_CEP_COMPLETO"),
};

QString Digitos(const QString& texto)
{
    QString d = texto;
    d.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    return d;
}

QString NomeEEndereco(const data::Query& q, const char16_t* nome, const char16_t* endereco)
{
    const QString n = q.FieldByName(nome).AsString().trimmed();
    const QString e = q.FieldByName(endereco).AsString().trimmed();
    return e.isEmpty() ? n : n + QStringLiteral(" - ") + e;
}

// The issuer's street as the CT-e was issued from: "street, number - district".
QString LogradouroCompleto(const data::Query& q)
{
    QString texto = q.FieldByName(u"DADOS_EMITENTE_LOGRADOURO").AsString().trimmed();
    if (const QString numero = q.FieldByName(u"DADOS_EMITENTE_NUMERO").AsString().trimmed(); !numero.isEmpty())
        texto += (texto.isEmpty() ? QString() : QStringLiteral(", ")) + numero;
    if (const QString bairro = q.FieldByName(u"DADOS_EMITENTE_BAIRRO").AsString().trimmed(); !bairro.isEmpty())
        texto += (texto.isEmpty() ? QString() : QStringLiteral(" - ")) + bairro;
    return texto;
}

// The issuer's CEP with its city and state ("89809-000 - Chapecó/SC"); the
// company's own CEP and state where the CT-e's emission data has none.
QString CepCompleto(const data::Query& q)
{
    QString cep = Digitos(q.FieldByName(u"DADOS_EMITENTE_CEP").AsString());
    if (cep.isEmpty())
        cep = Digitos(q.FieldByName(u"EMITENTE_CEP").AsString());
    if (cep.size() == 8)
        cep.insert(5, u'-');
    QString uf = q.FieldByName(u"DADOS_EMITENTE_UF").AsString().trimmed();
    if (uf.isEmpty())
        uf = q.FieldByName(u"EMITENTE_UF").AsString().trimmed();
    const QString cidade = q.FieldByName(u"DADOS_EMITENTE_CIDADE").AsString().trimmed();
    const QString lugar = cidade.isEmpty() ? uf : (uf.isEmpty() ? cidade : cidade + u'/' + uf);
    return cep.isEmpty() ? lugar : (lugar.isEmpty() ? cep : cep + QStringLiteral(" - ") + lugar);
}

data::Params ParametroCTe(double idCte)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID_CTE")).SetAsFloat(idCte);
    return p;
}

// What the truck carries, as the driver weighs it: the CT-e's first cargo
// line, its quantity and its measure ("12.500 KG").
QString QuantidadeCarga(double idCte)
{
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT G.QUANTIDADE, G.TIPO_MEDIDA FROM VORNA_FIS.CTE_CARGA G WHERE G.ID_CTE = :ID_CTE "
                       "ORDER BY G.ID_CTE_CARGA FETCH FIRST 1 ROWS ONLY"),
        ParametroCTe(idCte));
    if (linha.empty() || linha[0].isNull())
        return {};
    const QString quantidade = FormatFloat(u"#,##0.###", linha[0].toDouble());
    return (quantidade + u' ' + linha[1].toString().trimmed()).trimmed();
}

// The invoices the letter's freight is for, as the post checks them
// against the truck: each document's number, or the number within its
// NF-e key when the document names only the key.
QString NotasFiscais(double idCte)
{
    QStringList numeros;
    for (const std::vector<QVariant>& l : Banco().SelectRows(
             QStringLiteral("SELECT D.NUMERO_DOCUMENTO, D.CHAVE_ACESSO FROM VORNA_FIS.CTE_DOCUMENTO D "
                            "WHERE D.ID_CTE = :ID_CTE ORDER BY D.ID_CTE_DOCUMENTO"),
             ParametroCTe(idCte))) {
        if (!l[0].isNull() && l[0].toLongLong() != 0)
            numeros << QString::number(l[0].toLongLong());
        else if (const QString chave = l[1].toString().trimmed(); chave.size() >= 34)
            numeros << chave.mid(25, 9);
    }
    return numeros.join(u',');
}

// Who printed the letter, as the post reads it: the user's employee name,
// the login itself when the user is no employee.
QString NomeDoFuncionario()
{
    const QString usuario = core::UsuarioAtual().trimmed();
    data::Params p;
    p.CreateParam(data::ftString, QStringLiteral("USUARIO")).SetAsString(usuario.toUpper());
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT F.NOME FROM VORNA_RH.FUNCIONARIO F WHERE UPPER(F.USERNAME) = :USUARIO "
                       "ORDER BY F.CODIGO_FUNCIONARIO"),
        p);
    const QString nome = linha.empty() ? QString() : linha[0].toString().trimmed();
    return nome.isEmpty() ? usuario : nome;
}

// Users allowed to reprint a letter as a true copy have a row of their own.
bool PodeReimprimir()
{
    data::Params p;
    p.CreateParam(data::ftString, QStringLiteral("USUARIO")).SetAsString(core::UsuarioAtual().trimmed());
    return !Banco()
                .SelectRow(QStringLiteral("SELECT 1 FROM VORNA_FIS.PARAMETROS_USUARIO_2VIA WHERE TRIM(USUARIO) = :USUARIO"),
                           p)
                .empty();
}

void LimpaChaves()
{
    core::LimpaClausulaIn(kChaveReimpressao);
    core::LimpaClausulaIn(kChavePrimeira);
}

} // namespace

std::vector<CTeDaCarta> LeCTeSelecionados()
{
    std::vector<CTeDaCarta> ctes;
    for (const std::vector<QVariant>& linha : Banco().SelectRows(kSelectCTeSelecionados, data::Params()))
        ctes.push_back({linha[0].toDouble(), linha[1].toString(), linha[2].toString(), linha[3].toInt(),
                        linha[4].toInt() == 1});
    return ctes;
}

QString NumeroCartaFrete(const QString& serie, double numero)
{
    return (Digitos(serie) + QString::number(qint64(numero))).rightJustified(13, u'0');
}

std::unique_ptr<report::MemoryRowSource> LeCartasFrete(int chave)
{
    data::Query q;
    q.SetDatabase(&Banco());
    q.SQL().SetText(kSelectCartasFrete);
    q.ParamByName(u"CHAVE").SetAsInteger(chave);
    q.Open();
    const QStringList colunas = q.FieldNames();
    auto cartas = std::make_unique<report::MemoryRowSource>(colunas + kCamposCalculados);
    const QString funcionario = NomeDoFuncionario();
    for (q.First(); !q.Eof(); q.Next()) {
        // The company's own trucks carry no letter: nobody is paid for them.
        const QString subcontratado = Digitos(q.FieldByName(u"SUBCONTRATADO_CPF_CNPJ").AsString());
        if (q.FieldByName(u"SUBCONTRATADO_TRANSPORTADORA").AsInteger() == 1 &&
            subcontratado == Digitos(q.FieldByName(u"EMITENTE_CNPJ").AsString()))
            continue;
        std::vector<QVariant> valores;
        for (const QString& c : colunas)
            valores.push_back(q.FieldByName(c).Value());
        const auto valor = [&q](const char16_t* campo) { return q.FieldByName(campo).AsFloat(); };
        // The other deductions are printed beside the balance, not taken from it.
        const double saldo = valor(u"TOTAL_SUBCONTRATACAO") - valor(u"VALOR_INSS") - valor(u"VALOR_SISTSENAT") -
                             valor(u"SUBCONTRATADO_ADIANTAMENTO") - valor(u"VALOR_PEDAGIO") - valor(u"VALOR_IRRF") -
                             valor(u"VALOR_SEGURO");
        valores.push_back(NumeroCartaFrete(q.FieldByName(u"SERIE").AsString(), valor(u"NUMERO_DOCUMENTO")));
        valores.push_back(std::round(saldo * 100) / 100);
        valores.push_back(NomeEEndereco(q, u"EXPEDIDOR_NOME", u"EXPEDIDOR_ENDERECO"));
        valores.push_back(NomeEEndereco(q, u"RECEBEDOR_NOME", u"RECEBEDOR_ENDERECO"));
        valores.push_back(funcionario);
        valores.push_back(QuantidadeCarga(valor(u"ID_CTE")));
        valores.push_back(NotasFiscais(valor(u"ID_CTE")));
        valores.push_back(LogradouroCompleto(q));
        valores.push_back(CepCompleto(q));
        cartas->AddRow(std::move(valores));
    }
    return cartas;
}

// ------------------------------------------------------------------ the road

bool SaidaRelatorio(report::Report& relatorio, bool imprimir)
{
    if (imprimir)
        return report::PrintReport(relatorio, false);
    report::Preview(relatorio);
    return true;
}

ImpressaoCartaFrete::ImpressaoCartaFrete(ui::PromptService& prompts) : prompts_(prompts) {}

void ImpressaoCartaFrete::Imprime(const std::vector<CTeDaCarta>& selecao, bool imprimir)
{
    ctesImpressos_.clear();
    LimpaChaves();
    if (selecao.empty())
        ui::Stop(prompts_, QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"), ui::mtWarning);
    std::vector<const CTeDaCarta*> primeiras, reimpressas;
    for (const CTeDaCarta& cte : selecao) {
        // A CT-e in a contingency form prints before SEFAZ authorised it.
        if (cte.situacao != u"A" && cte.formaEmissao == 1) {
            prompts_.Ask({.text = QStringLiteral("O CT-e ") + cte.numero +
                                  QStringLiteral(" Não esta com situação Autorizada! Por favor Verifique."),
                          .icon = ui::mtWarning,
                          .unattended = ui::mrOk});
            continue;
        }
        (cte.impressa ? reimpressas : primeiras).push_back(&cte);
    }
    for (const CTeDaCarta* cte : primeiras)
        core::InsereClausulaIn(kChavePrimeira, cte->id);
    for (const CTeDaCarta* cte : reimpressas)
        core::InsereClausulaIn(kChaveReimpressao, cte->id);

    ImprimeLote(kChavePrimeira, false, true, imprimir);
    if (reimpressas.empty())
        return;
    const std::unique_ptr<report::MemoryRowSource> anteriores = LeCartasFrete(kChaveReimpressao);
    if (anteriores->RowCount() == 0)
        return;
    if (!PodeReimprimir()) {
        ImprimeLote(kChaveReimpressao, true, false, imprimir);
        return;
    }
    QStringList numeros;
    for (anteriores->First(); !anteriores->Eof(); anteriores->Next())
        numeros << QString::number(anteriores->Value(QStringLiteral("NUMERO_CARTA_FRETE")).toString().toLongLong());
    const RespostaReimpressao resposta = PerguntaReimpressaoCartaFrete(prompts_, numeros.join(QStringLiteral(", ")));
    if (resposta.reimprimir)
        ImprimeLote(kChaveReimpressao, resposta.rascunho, !resposta.rascunho, imprimir);
}

void ImpressaoCartaFrete::ImprimeLote(int chave, bool semValor, bool registra, bool imprimir)
{
    const std::unique_ptr<report::MemoryRowSource> cartas = LeCartasFrete(chave);
    if (cartas->RowCount() == 0)
        return;
    const std::unique_ptr<report::Report> relatorio = RelatorioCartaFrete(*cartas, semValor);
    // Logged only once the letters came out: a print that failed leaves the
    // next one a first print, not a copy without value.
    if (!Saida(*relatorio, imprimir))
        return;
    std::vector<double> letras;
    for (cartas->First(); !cartas->Eof(); cartas->Next()) {
        letras.push_back(cartas->Value(QStringLiteral("SEQUENCIAL_CARTA_FRETE")).toDouble());
        ctesImpressos_.push_back(cartas->Value(QStringLiteral("ID_CTE")).toDouble());
    }
    if (!registra)
        return;
    data::Database& db = Banco();
    db.InOneTransaction([&] {
        for (const double letra : letras) {
            data::Params p;
            p.CreateParam(data::ftFloat, QStringLiteral("CARTA")).SetAsFloat(letra);
            p.CreateParam(data::ftString, QStringLiteral("USUARIO")).SetAsString(core::UsuarioAtual());
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CTE_CARTA_FRETE_EMISSAO (ID_CTE_CARTA_FRETE_EMISSAO, "
                                      "ID_CTE_CARTA_FRETE, USUARIO, DATA) VALUES "
                                      "(VORNA_FIS.SQ_CTE_CARTA_FRETE_EMISSAO.NEXTVAL, :CARTA, :USUARIO, SYSDATE)"),
                       p);
        }
    });
}

void ImpressaoCartaFrete::GeraNotasEntrada()
{
    data::Database& db = Banco();
    std::vector<double> feitos;
    for (const double idCte : ctesImpressos_) {
        if (std::find(feitos.begin(), feitos.end(), idCte) != feitos.end())
            continue;
        feitos.push_back(idCte);
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID_CTE")).SetAsFloat(idCte);
        // Closing the print form again must not bill the letter twice.
        const bool temNota = !db.SelectRow(QStringLiteral("SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA N "
                                                          "JOIN VORNA_FIS.CTE_CARTA_FRETE CF "
                                                          "ON CF.SEQUENCIAL_CARTA_FRETE = N.SEQUENCIAL_CARTA_FRETE "
                                                          "WHERE CF.ID_CTE = :ID_CTE"),
                                           p)
                                   .empty();
        if (temNota)
            continue;
        db.InOneTransaction([&] {
            db.ExecSQL(QStringLiteral("BEGIN VORNA_FIS.PKG_CTE.GERAR_NOTA_ENTRADA_CARTA_FRETE(:ID_CTE); END;"), p);
        });
    }
}

// ------------------------------------------------------------------ the question

namespace {

class TF_ReimpressaoCartaFrete : public ui::Form {
public:
    TF_ReimpressaoCartaFrete(const QString& numeros) : ui::Form(nullptr, QStringLiteral("F_ReimpressaoCartaFrete"))
    {
        SetCaption(QStringLiteral("Reimpressão de Carta frete"));
        SetClientSize(420, 150);
        lblMensagem = new ui::Label(this, QStringLiteral("lblMensagem"),
                                    QStringLiteral("Carta Frete  Nº [") + numeros + QStringLiteral("] já impressa.") +
                                        QStringLiteral("\n") + QStringLiteral("Deseja reimprimir?"));
        lblMensagem->SetBounds(8, 12, 404, 80);
        lblMensagem->setWordWrap(true);
        chkModoRascunho = new ui::CheckBox(this, QStringLiteral("chkModoRascunho"), QStringLiteral("Modo Rascunho."));
        chkModoRascunho->SetBounds(8, 100, 300, 20);
        chkModoRascunho->SetChecked(true);
        btnSim = new ui::Button(this, QStringLiteral("btnSim"), QStringLiteral("&Sim"));
        btnSim->SetBounds(250, 120, 75, 25);
        btnSim->SetModalResult(ui::mrYes);
        btnNao = new ui::Button(this, QStringLiteral("btnNao"), QStringLiteral("&Não"));
        btnNao->SetBounds(335, 120, 75, 25);
        btnNao->SetModalResult(ui::mrNo);
    }
    ui::Label* lblMensagem;
    ui::CheckBox* chkModoRascunho;
    ui::Button* btnSim;
    ui::Button* btnNao;
};

} // namespace

RespostaReimpressao PerguntaReimpressaoCartaFrete(ui::PromptService& prompts, const QString& numeros)
{
    TF_ReimpressaoCartaFrete form(numeros);
    const int resultado = prompts.ShowModal(QStringLiteral("Reimpressão de Carta frete"),
                                            [&form] { return form.ShowModal(); }, ui::mrNo);
    return {resultado == ui::mrYes, form.chkModoRascunho->Checked()};
}

} // namespace ne::edoc::cte_impressao
