#include "payables/recibos_layouts.h"

#include "payables/consulta_pagar.h"
#include "payables/regras_titulo_pagar.h"

#include "core/u_vorna_db.h"
#include "platform/data/database.h"
#include "forms/single_forms.h"
#include "platform/report/exports.h"
#include "platform/report/report.h"
#include "platform/report/row_source.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/util/format.h"

#include <cmath>
#include <map>

namespace ne::payables {
namespace {

constexpr int kListaRecibo = 0;

// The payments of payables that count on a receipt: by the bank, in cash or
// otherwise (TIPO 'B', 'C', 'D'), whether of the payable itself or of an
// invoice settlement that paid it. The document of a settlement is the
// payable's species and number.
const QString kBaixasPagar = QStringLiteral(
    "SELECT PT.SEQUENCIAL_TITULO_PAGAR, PT.DATA, PT.VALOR_LIQUIDO, PT.CODIGO_TIPO_BAIXA, PT.DOCUMENTO, PT.CODIGO_BANCO, "
    "PT.OBSERVACAO, 1 FONTE, PT.ID_PAGAMENTO_TITULO ORDEM FROM VORNA_FIN.PAGAMENTO_TITULO PT "
    "JOIN VORNA_FIN.TIPO_BAIXA BT ON BT.CODIGO_TIPO_BAIXA = PT.CODIGO_TIPO_BAIXA "
    "WHERE BT.PAGAR = 1 AND BT.TIPO IN ('B', 'C', 'D') "
    "UNION ALL "
    "SELECT PF.SEQUENCIAL_TITULO_PAGAR, PF.DATA, PF.VALOR_LIQUIDO, PF.CODIGO_TIPO_BAIXA, "
    "'(' || EF.CODIGO_ESPECIE || ') ' || TF.NUMERO_TITULO, NULL, PF.OBSERVACAO, 2, PF.ID_PAGAMENTO_FATURA "
    "FROM VORNA_FIN.PAGAMENTO_FATURA PF "
    "JOIN VORNA_FIN.TIPO_BAIXA BF ON BF.CODIGO_TIPO_BAIXA = PF.CODIGO_TIPO_BAIXA "
    "JOIN VORNA_FIN.TITULO_PAGAR TF ON TF.SEQUENCIAL_TITULO_PAGAR = PF.SEQUENCIAL_TITULO_PAGAR "
    "LEFT JOIN VORNA_FIN.ESPECIE_TITULO EF ON EF.SEQUENCIAL_ESPECIE_TITULO = TF.SEQUENCIAL_ESPECIE_TITULO "
    "WHERE BF.PAGAR = 1 AND BF.TIPO IN ('B', 'C', 'D')");

QString Dinheiro(const Decimal& valor)
{
    return FormatFloat(u"#,##0.00", valor.ToDouble());
}

QString EmPalavras(const Decimal& valor)
{
    return QStringLiteral("(") + ValorPorExtenso(valor) + u')';
}

const QString kQuitacao = QStringLiteral(
    "Por ser verdade, firmo o presente recibo, dando ampla, geral e irrevogável quitação, nada mais tendo a receber. ");

// A band of one receipt copy, with the company and partner blocks the
// layouts share.
struct Copia {
    report::Band& banda;
    report::DataField& Campo(const char* nome, double x, double y, double largura, double altura = 5)
    {
        return CampoRelatorio(banda, QString::fromLatin1(nome), x, y, largura, altura);
    }
    report::Label& Texto(const QString& texto, double x, double y, double largura, double altura = 5)
    {
        return Rotulo(banda, texto, x, y, largura, altura);
    }
    // The place and date, the signature and the partner who signs, from `y` down (16 mm).
    void Assinatura(double y)
    {
        Campo("LOCAL_DATA", 0, y, 120);
        Texto(QStringLiteral("Assinatura"), 130, y, 40);
        Texto(QStringLiteral("Nome"), 0, y + 6, 20);
        Campo("PARCEIRO", 22, y + 6, 120);
        Texto(QStringLiteral("Cidade"), 0, y + 11, 20);
        Campo("CIDADE_PARCEIRO", 22, y + 11, 80);
        Texto(QStringLiteral("CPF/CNPJ:"), 104, y + 11, 20);
        Campo("CPF_CNPJ", 124, y + 11, 66);
    }
    report::DataField& Bloco(const char* nome, double x, double y, double largura, double altura)
    {
        auto& f = Campo(nome, x, y, largura, altura);
        f.SetWordWrap(true);
        f.SetAlignment(Qt::AlignLeft | Qt::AlignTop);
        return f;
    }
};

// Two copies of a receipt fill one page; a new receipt starts a new page.
report::Band& BandaDeCopia(report::Report& r, int copiasPorPagina)
{
    r.Page().paper = report::PaperSize::A4();
    return r.AddBand(report::BandKind::Detail, QStringLiteral("Via"),
                     std::floor(r.Page().PrintableHeight() / copiasPorPagina) - 1);
}

int DiasEntre(const QDate& de, const QDate& ate)
{
    return de.isValid() && ate.isValid() ? std::max<qint64>(0, de.daysTo(ate)) : 0;
}

// ------------------------------------------------------------------ layout A

RelatorioRecibos LayoutA(const std::vector<TituloRecibo>& titulos, const QDate& hoje)
{
    RelatorioRecibos montado;
    montado.linhas = std::make_unique<report::MemoryRowSource>(
        QStringList{"VALOR", "ACRESCIMOS", "DESCONTOS", "VALOR_LIQUIDO", "RECEBEMOS_DE", "EXTENSO", "NUMERO",
                    "DATA_VENCIMENTO_DESC", "BANCO", "AGENCIA", "CONTA", "PARCEIRO", "CIDADE", "CPF_CNPJ"});
    for (const TituloRecibo& t : titulos) {
        const EncargosRecibo encargos =
            EncargosDoRecibo(t.multa, t.moraDiaria, t.descontoDiario, t.vencimentoOriginal, hoje);
        // Fine and discount count the days from the due date to the payment
        // (or to today), only for a payable whose net amount differs.
        const int dias = DiasEntre(t.vencimento, t.baixa.isValid() ? t.baixa : hoje);
        const bool semEncargos = t.valor == t.valorLiquido;
        const Decimal multa = semEncargos ? Decimal() : t.multa * Decimal(dias);
        const Decimal desconto = semEncargos ? Decimal() : t.desconto * Decimal(dias);
        const Decimal acrescimos = multa + encargos.mora + t.valorJuros;
        const Decimal descontos = desconto + t.abatimento + encargos.descontoDiario;
        montado.linhas->AddRow({Dinheiro(t.valor), Dinheiro(acrescimos), Dinheiro(descontos), Dinheiro(t.valorLiquido),
                                QStringLiteral("Recebemos de ") + t.nomeEmpresa.toUpper(), EmPalavras(t.valor),
                                t.numero, t.cidadeEmpresa.toUpper() + QStringLiteral(", ") + DataRecibo(t.vencimento, hoje),
                                t.bancoParceiro, t.agenciaParceiro, t.contaParceiro, t.parceiro, t.cidadeParceiro,
                                t.cpfCnpjParceiro});
    }
    montado.relatorio = std::make_unique<report::Report>();
    Copia c{BandaDeCopia(*montado.relatorio, 2)};
    c.Texto(QStringLiteral("R E C I B O"), 60, 2, 70, 8).SetBold(true);
    const char* linhas[][2] = {{"VALOR .....................", "VALOR"},
                               {"ACRÉSCIMOS..........", "ACRESCIMOS"},
                               {"DESCONTOS...........", "DESCONTOS"},
                               {"LÍQUIDO...................", "VALOR_LIQUIDO"}};
    double y = 14;
    for (const auto& l : linhas) {
        c.Texto(QString::fromUtf8(l[0]), 110, y, 40);
        c.Texto(QStringLiteral("R$"), 150, y, 8);
        c.Campo(l[1], 158, y, 32).SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        y += 6;
    }
    c.Campo("RECEBEMOS_DE", 0, 42, 190);
    c.Texto(QStringLiteral("A Importância de :"), 0, 49, 32);
    c.Bloco("EXTENSO", 32, 49, 158, 10);
    c.Texto(QStringLiteral("Referente a:"), 0, 61, 32);
    c.Campo("NUMERO", 32, 61, 100);
    c.Campo("DATA_VENCIMENTO_DESC", 60, 72, 130).SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c.Texto(QStringLiteral("BANCO"), 0, 84, 20);
    c.Campo("BANCO", 20, 84, 20);
    c.Texto(QStringLiteral("AGENCIA"), 42, 84, 18);
    c.Campo("AGENCIA", 60, 84, 25);
    c.Texto(QStringLiteral("C/ CORRENTE"), 88, 84, 28);
    c.Campo("CONTA", 116, 84, 40);
    c.Texto(QStringLiteral("________________________________________"), 100, 100, 90);
    c.Campo("PARCEIRO", 100, 106, 90);
    c.Campo("CIDADE", 100, 112, 90);
    c.Texto(QStringLiteral("CNPJ/CPF:"), 100, 118, 20);
    c.Campo("CPF_CNPJ", 120, 118, 70);
    montado.relatorio->SetDataSource(montado.linhas.get());
    return montado;
}

// ------------------------------------------------------------ layouts C, D

RelatorioRecibos LayoutCD(bool layoutD, const std::vector<TituloRecibo>& titulos, const QDate& pagamento,
                          const QDate& hoje)
{
    const std::vector<PagamentoRecibo> pagamentos = LePagamentos(
        [&] {
            std::vector<double> chaves;
            for (const TituloRecibo& t : titulos)
                chaves.push_back(t.chave);
            return chaves;
        }(),
        pagamento);
    // The receipts of the partners whose payables were paid on that date.
    std::map<double, const TituloRecibo*> porChave;
    for (const TituloRecibo& t : titulos)
        porChave[t.chave] = &t;
    struct Parceiro {
        const TituloRecibo* primeiro = nullptr;
        std::vector<const PagamentoRecibo*> pagamentos;
        Decimal total;
    };
    std::vector<std::pair<QString, Parceiro>> parceiros;
    for (const PagamentoRecibo& p : pagamentos) {
        const TituloRecibo* t = porChave.at(p.titulo);
        const QString chave = QString::number(t->empresa) + u'/' + t->parceiroChave;
        auto it = std::find_if(parceiros.begin(), parceiros.end(), [&](const auto& x) { return x.first == chave; });
        if (it == parceiros.end()) {
            parceiros.push_back({chave, Parceiro{t, {}, {}}});
            it = parceiros.end() - 1;
        }
        it->second.pagamentos.push_back(&p);
        it->second.total += p.valor;
    }
    if (parceiros.empty())
        throw ERecusaTitulo(QStringLiteral("Não existe Pagamento nesta data!"), true);

    RelatorioRecibos montado;
    montado.linhas = std::make_unique<report::MemoryRowSource>(
        QStringList{"VIA", "EMPRESA", "CNPJ_EMPRESA", "VALOR_RECEBIDO", "EXTENSO", "REFERENCIA", "TITULOS", "FORMAS",
                    "OBSERVACOES", "LOCAL_DATA", "PARCEIRO", "CIDADE_PARCEIRO", "CPF_CNPJ"});
    const QString data = DataRecibo(pagamento, hoje);
    for (const auto& parceiro : parceiros) {
        const Parceiro& p = parceiro.second;
        QStringList formas, observacoes, numeros;
        const std::size_t limite = layoutD ? p.pagamentos.size() : std::min<std::size_t>(4, p.pagamentos.size());
        for (std::size_t i = 0; i < limite; ++i)
            formas << p.pagamentos[i]->descricao;
        // The remarks: the payable's number once, then each remark.
        double ultimo = -1;
        for (const PagamentoRecibo* pg : p.pagamentos) {
            if (!numeros.contains(pg->numero))
                numeros << pg->numero;
            if (pg->observacao.trimmed().isEmpty() || observacoes.size() >= 4)
                continue;
            observacoes << (pg->titulo != ultimo ? QStringLiteral("Título No. ") + pg->numero + QStringLiteral(": ")
                                                 : QString()) +
                               pg->observacao.trimmed();
            ultimo = pg->titulo;
        }
        const PagamentoRecibo& primeiro = *p.pagamentos.front();
        const QStringList vias = layoutD ? QStringList{QStringLiteral("1ª Via")}
                                         : QStringList{QStringLiteral("1ª Via"), QStringLiteral("2ª Via")};
        for (const QString& via : vias)
            montado.linhas->AddRow({via, p.primeiro->nomeEmpresa, p.primeiro->cnpjEmpresa,
                                    Dinheiro(p.total), EmPalavras(p.total),
                                    TextoReferenciaPagamento(primeiro.quantidadeBaixas, primeiro.baixa, pagamento),
                                    numeros.join(QStringLiteral(", ")), formas.join(u'\n'), observacoes.join(u'\n'),
                                    p.primeiro->cidadeEmpresa + QStringLiteral(", ") + data, p.primeiro->parceiro,
                                    p.primeiro->cidadeParceiro, p.primeiro->cpfCnpjParceiro});
    }
    montado.relatorio = std::make_unique<report::Report>();
    Copia c{BandaDeCopia(*montado.relatorio, layoutD ? 1 : 2)};
    c.Texto(QStringLiteral("  Recibo"), 0, 2, 60, 6).SetBold(true);
    c.Campo("VIA", 150, 2, 40);
    c.Texto(QStringLiteral("Valor Recebido R$"), 100, 9, 40);
    c.Campo("VALOR_RECEBIDO", 140, 9, 50).SetBold(true);
    c.Texto(QStringLiteral("Empresa"), 0, 16, 20);
    c.Campo("EMPRESA", 22, 16, 120);
    c.Texto(QStringLiteral("CNPJ"), 0, 22, 20);
    c.Campo("CNPJ_EMPRESA", 22, 22, 60);
    c.Texto(QStringLiteral("DECLARO, para os devidos fins de direito, ter recebido da firma"), 0, 30, 110);
    c.Campo("EMPRESA", 110, 30, 80);
    c.Texto(QStringLiteral("a importância líquida de R$"), 0, 36, 45);
    c.Campo("VALOR_RECEBIDO", 45, 36, 40);
    c.Bloco("EXTENSO", 0, 42, 190, 10);
    c.Campo("REFERENCIA", 0, 53, 100);
    c.Texto(QStringLiteral("Título(s):"), 0, 59, 22);
    c.Campo("TITULOS", 22, 59, 168);
    c.Texto(QStringLiteral("Através das formas de pagamento:"), 0, 65, 70);
    c.Bloco("FORMAS", 4, 70, 186, layoutD ? 60 : 17);
    // Two copies share a page: everything below fits in half of it.
    const double y = layoutD ? 132 : 88;
    c.Texto(QStringLiteral("Observações:"), 0, y, 40);
    c.Bloco("OBSERVACOES", 4, y + 5, 186, 14);
    auto& q = c.Texto(kQuitacao, 0, y + 20, 190, 9);
    q.SetWordWrap(true);
    c.Assinatura(y + 30);
    montado.relatorio->SetDataSource(montado.linhas.get());
    return montado;
}

// ------------------------------------------------------------------ layout F

RelatorioRecibos LayoutF(const std::vector<TituloRecibo>& titulos, const QDate& pagamento, const QDate& hoje)
{
    const std::vector<ReciboPagamento> recibos = AgrupaRecibos(titulos, true);
    RelatorioRecibos montado;
    montado.linhas = std::make_unique<report::MemoryRowSource>(
        QStringList{"VIA", "EMPRESA", "INSCRICAO", "CNPJ_EMPRESA", "VALOR_RECEBIDO", "EXTENSO", "TITULOS", "EMISSOES",
                    "OBSERVACAO", "FORMAS", "QUITACAO", "LOCAL_DATA", "PARCEIRO", "CIDADE_PARCEIRO", "CPF_CNPJ"});
    const QString data = DataRecibo(pagamento, hoje);
    for (const ReciboPagamento& r : recibos) {
        QStringList formas;
        for (const EntradaRecebida& e : r.entradas)
            formas << e.Linha();
        for (const char* via : {"1ª Via", "2ª Via"})
            montado.linhas->AddRow({QString::fromUtf8(via), r.empresa, r.inscricaoEmpresa, r.cnpjEmpresa,
                                    Dinheiro(r.valorRecebido), EmPalavras(r.valorRecebido),
                                    r.titulos.join(QStringLiteral(", ")), r.emissoes.join(QStringLiteral(", ")),
                                    r.observacoes.join(QStringLiteral("; ")), formas.join(u'\n'),
                                    r.liquidado ? kQuitacao : QStringLiteral("Por ser verdade, firmo o presente recibo. "),
                                    r.cidadeEmpresa + QStringLiteral(", ") + data, r.parceiro, r.cidadeParceiro,
                                    r.cpfCnpjParceiro});
    }
    montado.relatorio = std::make_unique<report::Report>();
    Copia c{BandaDeCopia(*montado.relatorio, 2)};
    c.Campo("EMPRESA", 0, 2, 140).SetBold(true);
    c.Campo("VIA", 150, 2, 40);
    c.Texto(QStringLiteral("Inscrição Estadual"), 0, 8, 32);
    c.Campo("INSCRICAO", 32, 8, 50);
    c.Texto(QStringLiteral("CNPJ"), 90, 8, 12);
    c.Campo("CNPJ_EMPRESA", 102, 8, 60);
    c.Texto(QStringLiteral("DECLARO, para os devidos fins de direito, ter recebido da empresa "), 0, 16, 112);
    c.Campo("EMPRESA", 112, 16, 78);
    c.Texto(QStringLiteral("a importância líquida de R$"), 0, 22, 45);
    c.Campo("VALOR_RECEBIDO", 45, 22, 40).SetBold(true);
    c.Bloco("EXTENSO", 0, 28, 190, 10);
    c.Texto(QStringLiteral("referente ao pagamento do(s):"), 0, 39, 60);
    c.Texto(QStringLiteral("Título(s):"), 0, 45, 30);
    c.Campo("TITULOS", 30, 45, 160);
    c.Texto(QStringLiteral("Data de Emissão:"), 0, 51, 30);
    c.Campo("EMISSOES", 30, 51, 160);
    c.Texto(QStringLiteral("Observação:"), 0, 57, 30);
    c.Bloco("OBSERVACAO", 30, 57, 160, 9);
    c.Texto(QStringLiteral("Através das formas de Pagamento:"), 0, 67, 70);
    c.Bloco("FORMAS", 4, 72, 186, 20);
    c.Bloco("QUITACAO", 0, 93, 190, 9);
    c.Assinatura(103);
    montado.relatorio->SetDataSource(montado.linhas.get());
    return montado;
}

} // namespace

LayoutRecibo LayoutDoRecibo(const QString& configuracao)
{
    const QString valor = configuracao.trimmed().toUpper();
    if (valor == u"LAYOUT_B")
        return LayoutRecibo::B;
    if (valor == u"LAYOUT_C")
        return LayoutRecibo::C;
    if (valor == u"LAYOUT_D")
        return LayoutRecibo::D;
    if (valor == u"LAYOUT_E")
        return LayoutRecibo::E;
    if (valor == u"LAYOUT_F")
        return LayoutRecibo::F;
    return LayoutRecibo::A;
}

LayoutRecibo LayoutReciboConfigurado()
{
    return LayoutDoRecibo(core::LeConfiguracao(QStringLiteral("IMPRIME_RECIBO_PAGAR")).toString());
}

QDate UltimoPagamento(double sequencialTituloPagar)
{
    QDate ultimo;
    for (const char* tabela : {"PAGAMENTO_TITULO", "PAGAMENTO_FATURA"}) {
        const QDate data = Escalar(QStringLiteral("SELECT MAX(P.DATA) FROM VORNA_FIN.%1 P JOIN VORNA_FIN.TIPO_BAIXA B "
                                                  "ON B.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA "
                                                  "WHERE P.SEQUENCIAL_TITULO_PAGAR = :T AND B.PAGAR = 1 "
                                                  "AND B.TIPO IN ('B', 'C', 'D')")
                                       .arg(QString::fromLatin1(tabela)),
                                   {{"T", sequencialTituloPagar}})
                                .toDate();
        if (data.isValid() && (!ultimo.isValid() || data > ultimo))
            ultimo = data;
    }
    return ultimo;
}

bool PerguntaDataPagamento(QDate& data, QWidget* dono)
{
    forms::TFilter dialogo(dono, QStringLiteral("F_Titulo_Pagar_DataPagamento"));
    dialogo.SetCaption(QStringLiteral("Informe a data"));
    dialogo.SetClientSize(260, 110);
    (new ui::Label(&dialogo, QStringLiteral("Label1"), QStringLiteral("Data Pagamento")))->SetBounds(16, 50, 120, 16);
    auto* editor = new ui::DateEdit(&dialogo, QStringLiteral("cxDateEdit1"));
    editor->SetBounds(16, 68, 120, 24);
    editor->SetDate(data);
    bool vazia = false;
    dialogo.B_OK->OnClick = [&] {
        if (editor->IsEmpty()) {
            ui::MessageDlg(QStringLiteral("Informe uma data válida !"), ui::mtError, ui::mbOK);
            vazia = true;
            dialogo.SetModalResult(ui::mrCancel);
            return;
        }
        dialogo.SetModalResult(ui::mrOk);
    };
    if (dialogo.ShowModal() != ui::mrOk || vazia)
        return false;
    data = editor->Date();
    return true;
}

QString TextoReferenciaPagamento(int quantidadeBaixas, const QDate& baixa, const QDate& pagamento)
{
    if (quantidadeBaixas <= 0)
        return {};
    const bool parcial = baixa != pagamento;
    if (parcial)
        return QStringLiteral("referente ao pagamento parcial do(s):");
    return quantidadeBaixas == 1 ? QStringLiteral("referente ao pagamento total do(s):")
                                 : QStringLiteral("referente ao pagamento final do(s):");
}

std::vector<PagamentoRecibo> LePagamentos(const std::vector<double>& titulos, const QDate& data)
{
    std::vector<std::vector<QVariant>> linhas;
    Banco().InOneTransaction([&] {
        core::LimpaClausulaIn(kListaRecibo);
        for (const double titulo : titulos)
            core::InsereClausulaIn(kListaRecibo, titulo);
        const QString baixas = u'(' + kBaixasPagar + u')';
        linhas = Linhas(
            QStringLiteral("SELECT P.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, T.DATA_BAIXA, P.DATA, NVL(P.VALOR_LIQUIDO, 0), "
                           "(SELECT COUNT(*) FROM ") + baixas +
                QStringLiteral(" P2 WHERE P2.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR), "
                               "B.CODIGO_TIPO_BAIXA, B.DESCRICAO, P.DOCUMENTO, P.CODIGO_BANCO, BC.NOME, P.OBSERVACAO, "
                               "I.CIFRA, (SELECT COUNT(*) FROM ") + baixas +
                QStringLiteral(" P3 WHERE P3.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR "
                               "AND (:TODAS = 1 OR TRUNC(P3.DATA) = :DATA)) FROM ") + baixas +
                QStringLiteral(" P JOIN VORNA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR "
                               "JOIN VORNA_FIN.TIPO_BAIXA B ON B.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA "
                               "LEFT JOIN VORNA_FIN.BANCO BC ON BC.CODIGO_BANCO = P.CODIGO_BANCO "
                               "LEFT JOIN VORNA_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE "
                               "WHERE P.SEQUENCIAL_TITULO_PAGAR IN (SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C "
                               "WHERE C.CHAVE = :LISTA) AND (:TODAS = 1 OR TRUNC(P.DATA) = :DATA) "
                               "ORDER BY P.DATA, P.FONTE, P.ORDEM"),
            {{"LISTA", kListaRecibo},
             {"TODAS", data.isValid() ? 0 : 1},
             {"DATA", QDateTime(data.isValid() ? data : QDate(1900, 1, 1), QTime(0, 0))}});
        core::LimpaClausulaIn(kListaRecibo);
    });
    std::vector<PagamentoRecibo> pagamentos;
    for (const auto& l : linhas) {
        PagamentoRecibo p;
        p.titulo = l[0].toDouble();
        p.numero = l[1].toString();
        p.baixa = l[2].toDate();
        p.data = l[3].toDate();
        p.valor = data::DecimalOfValue(l[4]);
        p.quantidadeBaixas = l[5].toInt();
        p.observacao = l[11].toString();
        const QString documento = l[8].toString();
        p.descricao = l[7].toString() + (l[6].toInt() == 29 ? QString() : QStringLiteral(" Nº ") + documento);
        // A payment in cash names no bank.
        if (!l[9].isNull())
            p.descricao += QStringLiteral(" do Banco ") + l[9].toString() + QStringLiteral(" - ") + l[10].toString();
        // A payable paid in parts says what each part was.
        if (l[13].toInt() > 1)
            p.descricao += QStringLiteral(" no valor de ") + l[12].toString() + Dinheiro(p.valor);
        pagamentos.push_back(p);
    }
    return pagamentos;
}

RelatorioRecibos MontaRecibos(LayoutRecibo layout, const std::vector<double>& titulos, const QDate& pagamento)
{
    const QDate hoje = core::DataHoraServidor().date();
    const std::vector<TituloRecibo> lidos = LeTitulosRecibo(titulos);
    switch (layout) {
    case LayoutRecibo::A:
        return LayoutA(lidos, hoje);
    case LayoutRecibo::B:
    case LayoutRecibo::E:
        return MontaRelatorioRecibo(AgrupaRecibos(lidos, false), pagamento, hoje, layout == LayoutRecibo::E);
    case LayoutRecibo::C:
    case LayoutRecibo::D:
        return LayoutCD(layout == LayoutRecibo::D, lidos, pagamento, hoje);
    case LayoutRecibo::F:
        return LayoutF(lidos, pagamento, hoje);
    }
    return LayoutA(lidos, hoje);
}

QString ImprimeRecibosPdf(LayoutRecibo layout, const std::vector<double>& titulos, const QDate& pagamento,
                          const QString& caminho)
{
    RelatorioRecibos recibos = MontaRecibos(layout, titulos, pagamento);
    return report::ExportPdf(*recibos.relatorio, caminho);
}

} // namespace ne::payables
