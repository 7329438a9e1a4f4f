#include "payables/recibo_pagamento.h"

#include "payables/consulta_pagar.h"
#include "payables/regras_titulo_pagar.h"

#include "core/u_vorna_db.h"
#include "platform/data/database.h"
#include "platform/report/report.h"
#include "platform/report/row_source.h"
#include "platform/util/format.h"

#include <algorithm>
#include <tuple>

namespace ne::payables {
namespace {

// The work list that hands the chosen payables to the receipt's reads.
constexpr int kListaRecibo = 0;

QString Cidade(const QVariant& cidade, const QVariant& uf)
{
    const QString nome = cidade.toString().trimmed();
    return nome.isEmpty() ? uf.toString() : nome + QStringLiteral(" - ") + uf.toString();
}

// What was received for the payables of the work list, from every place a
// receipt of them is kept: payments, invoice settlements, the payments a
// reversal undid (as they were) and the reversals themselves, and the
// abatements recorded as occurrences. A reversal counts against the payment
// it reverses, so a payment reversed whole leaves nothing received.
const QString kEntradasRecebidas = QStringLiteral(
    "SELECT X.SEQUENCIAL_TITULO_PAGAR, X.DATA, X.TIPO, X.DOCUMENTO, X.VALOR, X.SINAL, X.OCORRENCIA FROM ("
    "SELECT P.SEQUENCIAL_TITULO_PAGAR, P.DATA, B.DESCRICAO TIPO, P.DOCUMENTO, P.VALOR_LIQUIDO VALOR, "
    "CASE WHEN NVL(P.ESTORNO, 0) = 0 THEN 1 ELSE -1 END SINAL, 0 OCORRENCIA, 1 FONTE, P.ID_PAGAMENTO_TITULO ORDEM "
    "FROM VORNA_FIN.PAGAMENTO_TITULO P LEFT JOIN VORNA_FIN.TIPO_BAIXA B ON B.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA "
    "WHERE P.SEQUENCIAL_TITULO_PAGAR IN (SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C WHERE C.CHAVE = :LISTA) "
    "UNION ALL "
    "SELECT F.SEQUENCIAL_TITULO_PAGAR, F.DATA, B.DESCRICAO, '(' || E.CODIGO_ESPECIE || ') ' || T.NUMERO_TITULO, "
    "F.VALOR_LIQUIDO, 1, 0, 2, F.ID_PAGAMENTO_FATURA "
    "FROM VORNA_FIN.PAGAMENTO_FATURA F JOIN VORNA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR "
    "LEFT JOIN VORNA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO "
    "LEFT JOIN VORNA_FIN.TIPO_BAIXA B ON B.CODIGO_TIPO_BAIXA = F.CODIGO_TIPO_BAIXA "
    "WHERE F.SEQUENCIAL_TITULO_PAGAR IN (SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C WHERE C.CHAVE = :LISTA) "
    "UNION ALL "
    "SELECT R.SEQUENCIAL_TITULO_PAGAR, R.DATA_PAGAMENTO, B.DESCRICAO, R.DOCUMENTO, R.VALOR_LIQUIDO, 1, 0, 3, "
    "R.ID_ESTORNO_PAGAMENTO "
    "FROM VORNA_FIN.ESTORNO_PAGAMENTO_TITULO R LEFT JOIN VORNA_FIN.TIPO_BAIXA B ON B.CODIGO_TIPO_BAIXA = R.CODIGO_TIPO_BAIXA "
    "WHERE R.SEQUENCIAL_TITULO_PAGAR IN (SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C WHERE C.CHAVE = :LISTA) "
    "UNION ALL "
    "SELECT R.SEQUENCIAL_TITULO_PAGAR, EP.DATA, B.DESCRICAO, R.DOCUMENTO, R.VALOR_LIQUIDO, -1, 0, 4, "
    "R.ID_ESTORNO_PAGAMENTO "
    "FROM VORNA_FIN.ESTORNO_PAGAMENTO_TITULO R "
    "JOIN VORNA_FIN.ESTORNO_PAGAMENTO EP ON EP.ID_ESTORNO_PAGAMENTO = R.ID_ESTORNO_PAGAMENTO "
    "LEFT JOIN VORNA_FIN.TIPO_BAIXA B ON B.CODIGO_TIPO_BAIXA = R.CODIGO_TIPO_BAIXA "
    "WHERE R.SEQUENCIAL_TITULO_PAGAR IN (SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C WHERE C.CHAVE = :LISTA) "
    "UNION ALL "
    "SELECT H.SEQUENCIAL_TITULO_PAGAR, H.DATA, O.DESCRICAO, '(OCOR.)', NULL, 1, 1, 5, H.ID_HISTORICO_OCORRENCIA "
    "FROM VORNA_FIN.HISTORICO_OCORRENCIA H JOIN VORNA_FIN.OCORRENCIA_PAGAR O "
    "ON O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR "
    "WHERE H.SEQUENCIAL_TITULO_PAGAR IN (SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C WHERE C.CHAVE = :LISTA) "
    "AND O.COMPLEMENTO = 1 AND O.TIPO_COMPLEMENTO = 'N' AND O.ATUALIZA_TITULO = 1 AND O.CAMPO_MODIFICACAO = 'A'"
    ") X ORDER BY X.DATA, X.FONTE, X.ORDEM");

// The occurrence's complement is kept as typed text.
const QString kComplementosOcorrencias = QStringLiteral(
    "SELECT H.COMPLEMENTO FROM VORNA_FIN.HISTORICO_OCORRENCIA H JOIN VORNA_FIN.OCORRENCIA_PAGAR O "
    "ON O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR "
    "WHERE H.SEQUENCIAL_TITULO_PAGAR IN (SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C WHERE C.CHAVE = :LISTA) "
    "AND O.COMPLEMENTO = 1 AND O.TIPO_COMPLEMENTO = 'N' AND O.ATUALIZA_TITULO = 1 AND O.CAMPO_MODIFICACAO = 'A' "
    "ORDER BY H.DATA, H.ID_HISTORICO_OCORRENCIA");

// Reads the entries of the payables already in the work list.
std::vector<EntradaRecebida> LeEntradasDaLista()
{
    const std::vector<std::vector<QVariant>> complementos = Linhas(kComplementosOcorrencias, {{"LISTA", kListaRecibo}});
    std::size_t ocorrencia = 0;
    std::vector<EntradaRecebida> entradas;
    for (const auto& l : Linhas(kEntradasRecebidas, {{"LISTA", kListaRecibo}})) {
        EntradaRecebida e;
        e.titulo = l[0].toDouble();
        e.data = l[1].toDate();
        e.tipo = l[2].toString();
        e.documento = l[3].toString();
        const Decimal valor = l[6].toInt() == 1 && ocorrencia < complementos.size()
                                  ? ComplementoNumerico(complementos[ocorrencia++][0].toString())
                                  : data::DecimalOfValue(l[4]);
        e.valor = l[5].toInt() < 0 ? Decimal() - valor : valor;
        entradas.push_back(e);
    }
    return entradas;
}

} // namespace

QString EntradaRecebida::Linha() const
{
    return QStringLiteral("Tipo: ") + tipo.leftJustified(30) + QStringLiteral(" Documento: ") + documento.leftJustified(35) +
           QStringLiteral(" Data: ") + data.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" Valor : ") +
           FormatFloat(u"#,##0.00", valor.ToDouble());
}

namespace {
// Two parts of an address, the separator only when both are there.
QString Juntos(const QString& a, const QString& b, const QString& separador)
{
    const QString x = a.trimmed(), y = b.trimmed();
    return x.isEmpty() || y.isEmpty() ? x + y : x + separador + y;
}
} // namespace

std::vector<TituloRecibo> LeTitulosRecibo(const std::vector<double>& titulos)
{
    if (titulos.empty())
        throw ERecusaTitulo(QStringLiteral("ATENÇÃO: É necessário selecionar o(s) Título(s) !"));
    std::vector<std::vector<QVariant>> linhas;
    std::vector<EntradaRecebida> entradas;
    Banco().InOneTransaction([&] {
        core::LimpaClausulaIn(kListaRecibo);
        for (const double titulo : titulos)
            core::InsereClausulaIn(kListaRecibo, titulo);
        linhas = Linhas(QStringLiteral(
            "SELECT T.SEQUENCIAL_TITULO_PAGAR, T.CODIGO_EMPRESA, E.RAZAO_SOCIAL, E.CGC, E.INSCRICAO_ESTADUAL, CE.NOME, "
            "E.UF, CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN 'C' || TO_CHAR(T.CODIGO_CLIENTE) "
            "ELSE 'F' || TO_CHAR(T.CODIGO_FORNECEDOR) END, NVL(CL.RAZAO_SOCIAL, F.RAZAO_SOCIAL), NVL(CL.CGC, F.CGC), "
            "NVL(CC.NOME, CF.NOME), NVL(CL.UF, F.UF), F.CODIGO_BANCO, F.CODIGO_AGENCIA, F.DIGITO_AGENCIA, "
            "F.CONTA_CORRENTE_FORNECEDOR, F.DIGITO_CONTA_CORRENTE, T.NUMERO_TITULO, T.DATA_EMISSAO, "
            "T.DATA_VENCIMENTO_ORIGINAL, T.DATA_VENCIMENTO, T.DATA_BAIXA, T.OBSERVACAO, NVL(T.VALOR, 0), "
            "NVL(T.VALOR_PAGO, 0), VORNA_FIN.VALOR_LIQUIDO_PAGAR(T.SEQUENCIAL_TITULO_PAGAR), NVL(T.MULTA, 0), "
            "NVL(T.MORA_DIARIA, 0), NVL(T.VALOR_JUROS, 0), NVL(T.DESCONTO, 0), NVL(T.ABATIMENTO, 0), "
            "NVL(T.DESCONTO_DIARIO, 0), E.ENDERECO, E.NUMERO, E.CEP, E.FONE "
            "FROM VORNA_FIN.TITULO_PAGAR T "
            "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = T.CODIGO_EMPRESA "
            "LEFT JOIN VORNA_FIN.CEP PE ON PE.CEP = E.CEP LEFT JOIN VORNA_FIN.CIDADE CE ON CE.CODIGO_CIDADE = PE.CODIGO_CIDADE "
            "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR "
            "LEFT JOIN VORNA_FIN.CEP PF ON PF.CEP = F.CEP LEFT JOIN VORNA_FIN.CIDADE CF ON CF.CODIGO_CIDADE = PF.CODIGO_CIDADE "
            "LEFT JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = T.CODIGO_CLIENTE "
            "LEFT JOIN VORNA_FIN.CEP PC ON PC.CEP = CL.CEP LEFT JOIN VORNA_FIN.CIDADE CC ON CC.CODIGO_CIDADE = PC.CODIGO_CIDADE "
            "WHERE T.SEQUENCIAL_TITULO_PAGAR IN (SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C WHERE C.CHAVE = :LISTA) "
            "AND T.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM VORNA.EMPRESAS_PERMITIDAS P) "
            "ORDER BY T.CODIGO_EMPRESA, T.CODIGO_CLIENTE, T.CODIGO_FORNECEDOR, T.SEQUENCIAL_TITULO_PAGAR"),
                        {{"LISTA", kListaRecibo}});
        entradas = LeEntradasDaLista();
        core::LimpaClausulaIn(kListaRecibo);
    });
    std::vector<TituloRecibo> lidos;
    for (const auto& l : linhas) {
        TituloRecibo t;
        t.chave = l[0].toDouble();
        t.empresa = l[1].toInt();
        t.nomeEmpresa = l[2].toString();
        t.cnpjEmpresa = l[3].toString();
        t.inscricaoEmpresa = l[4].toString();
        t.cidadeEmpresa = Cidade(l[5], l[6]);
        t.parceiroChave = l[7].toString();
        t.parceiro = l[8].toString();
        t.cpfCnpjParceiro = l[9].toString();
        t.cidadeParceiro = Cidade(l[10], l[11]);
        t.bancoParceiro = l[12].toString();
        t.agenciaParceiro = l[13].isNull() ? QString() : l[13].toString() + u'-' + l[14].toString();
        t.contaParceiro = l[15].isNull() ? QString() : l[15].toString() + u'-' + l[16].toString();
        t.numero = l[17].toString();
        t.emissao = l[18].toDate();
        t.vencimentoOriginal = l[19].toDate();
        t.vencimento = l[20].toDate();
        t.baixa = l[21].toDate();
        t.observacao = l[22].toString();
        t.valor = data::DecimalOfValue(l[23]);
        for (const EntradaRecebida& e : entradas)
            if (e.titulo == t.chave) {
                t.entradas.push_back(e);
                t.valorRecebido += e.valor;
            }
        t.valorLiquido = data::DecimalOfValue(l[25]);
        t.multa = data::DecimalOfValue(l[26]);
        t.moraDiaria = data::DecimalOfValue(l[27]);
        t.valorJuros = data::DecimalOfValue(l[28]);
        t.desconto = data::DecimalOfValue(l[29]);
        t.abatimento = data::DecimalOfValue(l[30]);
        t.descontoDiario = data::DecimalOfValue(l[31]);
        t.filialEmpresa = Juntos(l[32].toString(), l[33].toString(), QStringLiteral(", "));
        t.enderecoEmpresa = Juntos(l[5].toString(), l[34].toString(), QStringLiteral("-"));
        t.foneEmpresa = l[35].toString();
        lidos.push_back(t);
    }
    return lidos;
}

std::vector<ReciboPagamento> AgrupaRecibos(const std::vector<TituloRecibo>& titulos, bool separaLiquidados)
{
    std::vector<ReciboPagamento> recibos;
    std::vector<std::tuple<int, QString, bool>> chaves;
    for (const TituloRecibo& t : titulos) {
        const bool liquidado = separaLiquidados && t.baixa.isValid();
        const auto chave = std::make_tuple(t.empresa, t.parceiroChave, liquidado);
        auto achado = std::find(chaves.begin(), chaves.end(), chave);
        if (achado == chaves.end()) {
            chaves.push_back(chave);
            ReciboPagamento recibo;
            recibo.empresa = t.nomeEmpresa;
            recibo.cnpjEmpresa = t.cnpjEmpresa;
            recibo.inscricaoEmpresa = t.inscricaoEmpresa;
            recibo.filialEmpresa = t.filialEmpresa;
            recibo.enderecoEmpresa = t.enderecoEmpresa;
            recibo.foneEmpresa = t.foneEmpresa;
            recibo.cidadeEmpresa = t.cidadeEmpresa;
            recibo.parceiro = t.parceiro;
            recibo.cpfCnpjParceiro = t.cpfCnpjParceiro;
            recibo.cidadeParceiro = t.cidadeParceiro;
            recibo.liquidado = liquidado;
            recibos.push_back(recibo);
            achado = chaves.end() - 1;
        }
        ReciboPagamento& recibo = recibos[std::size_t(achado - chaves.begin())];
        recibo.titulos << t.numero;
        recibo.emissoes << t.emissao.toString(QStringLiteral("dd/MM/yyyy"));
        recibo.vencimentos << t.vencimento.toString(QStringLiteral("dd/MM/yyyy"));
        if (!t.observacao.trimmed().isEmpty())
            recibo.observacoes << t.observacao.trimmed();
        recibo.chaves.push_back(t.chave);
        recibo.valorTitulo += t.valor;
        recibo.valorRecebido += t.valorRecebido;
        recibo.entradas.insert(recibo.entradas.end(), t.entradas.begin(), t.entradas.end());
    }
    for (ReciboPagamento& recibo : recibos)
        std::stable_sort(recibo.entradas.begin(), recibo.entradas.end(),
                         [](const EntradaRecebida& a, const EntradaRecebida& b) { return a.data < b.data; });
    for (const ReciboPagamento& recibo : recibos)
        if (recibo.valorRecebido.Sign() <= 0)
            throw ERecusaTitulo(QStringLiteral("Não existe pagamento para o título ") + recibo.titulos.front() +
                                    QStringLiteral("!"),
                                true);
    return recibos;
}

std::vector<ReciboPagamento> LeRecibos(const std::vector<double>& titulos)
{
    return AgrupaRecibos(LeTitulosRecibo(titulos), false);
}

RelatorioRecibo MontaRelatorioRecibo(const std::vector<ReciboPagamento>& recibos, const QDate& pagamento,
                                     const QDate& hoje, bool comVencimentos)
{
    RelatorioRecibo montado;
    montado.linhas = std::make_unique<report::MemoryRowSource>(
        QStringList{"VIA", "EMPRESA", "CNPJ_EMPRESA", "VALOR_RECEBIDO", "VALOR_EXTENSO", "TITULOS", "EMISSOES",
                    "LOCAL_DATA", "PARCEIRO", "CIDADE_PARCEIRO", "CPF_CNPJ", "VENCIMENTOS", "FILIAL",
                    "ENDERECO_EMPRESA", "INSCRICAO", "FONE"});
    report::MemoryRowSource& linhas = *montado.linhas;
    const QString data = DataRecibo(pagamento, hoje);
    for (const ReciboPagamento& r : recibos)
        for (const char* via : {"1ª Via", "2ª Via"})
            // The figures and the words come from the same amount received.
            linhas.AddRow({QString::fromUtf8(via), r.empresa, r.cnpjEmpresa,
                           FormatFloat(u"#,##0.00", r.valorRecebido), QStringLiteral("(") + ValorPorExtenso(r.valorRecebido) + u')',
                           r.titulos.join(QStringLiteral(", ")), r.emissoes.join(QStringLiteral(", ")),
                           r.cidadeEmpresa + QStringLiteral(", ") + data, r.parceiro, r.cidadeParceiro,
                           r.cpfCnpjParceiro, r.vencimentos.join(QStringLiteral(", ")), r.filialEmpresa,
                           r.enderecoEmpresa, r.inscricaoEmpresa, r.foneEmpresa});

    montado.relatorio = std::make_unique<report::Report>();
    report::Report* relatorio = montado.relatorio.get();
    relatorio->Page().paper = report::PaperSize::A4();
    report::Band& via = relatorio->AddBand(report::BandKind::Detail, QStringLiteral("DetailBand1"), 130);
    const auto campo = [&via](const char* nome, double x, double y, double largura, double altura = 6) -> report::DataField& {
        return via.Add<report::DataField>(QStringLiteral("QR_") + QString::number(via.Items().size()) + u'_' +
                                              QString::fromLatin1(nome),
                                          QRectF(x, y, largura, altura), QString::fromLatin1(nome));
    };
    const auto rotulo = [&via](const QString& texto, double x, double y, double largura) -> report::Label& {
        return via.Add<report::Label>(QStringLiteral("Label_") + QString::number(via.Items().size()),
                                      QRectF(x, y, largura, 6), texto);
    };
    rotulo(QStringLiteral("  Recibo"), 0, 2, 60).SetBold(true);
    campo("VIA", 150, 2, 30);
    rotulo(QStringLiteral("Valor Recebido R$"), 100, 10, 40);
    campo("VALOR_RECEBIDO", 140, 10, 40).SetBold(true);
    // The company block: name, street, city and postal code, registrations, phone.
    rotulo(QStringLiteral("Empresa"), 0, 16, 20);
    campo("EMPRESA", 22, 16, 120, 5);
    rotulo(QStringLiteral("Filial"), 0, 21, 20);
    campo("FILIAL", 22, 21, 80, 5);
    campo("ENDERECO_EMPRESA", 104, 21, 76, 5);
    rotulo(QStringLiteral("Inscr. Est."), 0, 26, 20);
    campo("INSCRICAO", 22, 26, 40, 5);
    rotulo(QStringLiteral("CNPJ"), 64, 26, 12);
    campo("CNPJ_EMPRESA", 76, 26, 50, 5);
    rotulo(QStringLiteral("Fone/Fax"), 128, 26, 18);
    campo("FONE", 146, 26, 34, 5);
    rotulo(QStringLiteral("DECLARO, para os devidos fins de direito, ter recebido da firma"), 0, 36, 110);
    campo("EMPRESA", 110, 36, 70);
    rotulo(QStringLiteral("a importância líquida de R$"), 0, 43, 45);
    campo("VALOR_RECEBIDO", 45, 43, 30);
    auto& extenso = campo("VALOR_EXTENSO", 0, 50, 180, 12);
    extenso.SetWordWrap(true);
    rotulo(QStringLiteral("referente ao pagamento do(s):"), 0, 64, 60);
    rotulo(QStringLiteral("Título(s):"), 0, 71, 28);
    campo("TITULOS", 28, 71, 152);
    rotulo(QStringLiteral("Emissão(ões):"), 0, 78, 28);
    campo("EMISSOES", 28, 78, 152);
    if (comVencimentos) {
        rotulo(QStringLiteral("Vencimento(s):"), 0, 83, 28);
        campo("VENCIMENTOS", 28, 83, 152);
    }
    auto& quitacao = rotulo(QStringLiteral("Por ser verdade, firmo o presente recibo, dando ampla, geral e irrevogável "
                                           "quitação, nada mais tendo a receber. "),
                            0, 89, 180);
    quitacao.SetRect(QRectF(0, 89, 180, 9));
    quitacao.SetWordWrap(true);
    campo("LOCAL_DATA", 0, 99, 120);
    rotulo(QStringLiteral("Assinatura"), 120, 104, 40);
    rotulo(QStringLiteral("Nome"), 0, 110, 20);
    campo("PARCEIRO", 22, 110, 120);
    rotulo(QStringLiteral("Cidade"), 0, 116, 20);
    campo("CIDADE_PARCEIRO", 22, 116, 80);
    rotulo(QStringLiteral("CPF/CNPJ:"), 100, 116, 20);
    campo("CPF_CNPJ", 120, 116, 60);
    relatorio->SetDataSource(&linhas);
    return montado;
}

} // namespace ne::payables
