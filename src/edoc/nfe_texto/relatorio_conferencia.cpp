/*
 * Lays out a printed check sheet with one group per note, read through three queries. Building the
 * report only creates the queries, the row adapters over them and the bands; nothing is read until
 * printing starts. BeforePrint then opens the notes, and as each note comes up its header and
 * detail handlers reopen the bills and the items for the key on the notes' current row. The
 * drawing helpers work on fixed coordinates over a width of 190, so moving a box means shifting
 * its neighbours too.
 */
#include "edoc/nfe_texto/relatorio_conferencia.h"

#include "core/data_module.h"
#include "platform/data/query.h"
#include "platform/report/report_fonts.h"

namespace ne::edoc::nfe_texto {
namespace {

using report::Band;
using report::BandKind;

// The aliases added to V.* are the names the boxes below ask for, so renaming one needs the same
// change there. Codes are turned into what the captions say: TIPO_DOCUMENTO 0 prints 2 (Entrada)
// and others 1, freight 0 prints 1 and freight 1 prints 2. HORA_SAIDA is the database clock when
// the query runs, not a time stored with the note. The list in CLAUSULA_IN has to be filled before
// the print.
const QString kSelectNotas = QStringLiteral(
    "SELECT V.*, CASE WHEN V.TIPO_DOCUMENTO = 0 THEN 2 ELSE 1 END TIPO_NOTA, "
    "LPAD(TO_CHAR(V.ID_NOTA_FISCAL), 8, '0') NOTA_SAIDA, "
    "VORNA.FORMATA_CNPJ(V.CNPJ_EMIT) CNPJ_EMITENTE, VORNA.FORMATA_CNPJ(V.CNPJ_TRANSP) CPF_CNPJ_TRANSPORTADORA, "
    "VORNA.FORMATA_CNPJ(V.DOCUMENTO_DEST) CNPJ_CPF_DESTINATARIO, "
    "TRIM(V.CEP_EMIT || ' ' || V.CIDADE_EMIT || ' ' || V.UF_EMIT) ENDERECO_MUNICIPIO, "
    "TRIM(V.ENDERECO_EMIT || ' ' || V.NUMERO_EMIT || ' ' || V.BAIRRO_EMIT) ENDERECO_REMETENTE, "
    "V.ENDERECO_DEST || ',' || V.NUMERO_DEST ENDERECO_DESTINATARIO, TO_CHAR(SYSDATE, 'HH24:MI') HORA_SAIDA, "
    "CASE V.MODALIDADE_FRETE WHEN 0 THEN 1 WHEN 1 THEN 2 ELSE V.MODALIDADE_FRETE END MODALIDADE_FRETES, "
    "'FONE: ' || V.FONE_EMIT FONE_EMITENTE, "
    "DECODE(V.FORMA_PAGAMENTO, 0, 'PAGAMENTO A VISTA', 1, 'PAGAMENTO A PRAZO', 2, 'OUTROS') DESCRICAO_FATURAMENTO "
    "FROM VORNA_NFE.VW_NFE2 V "
    "WHERE V.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C WHERE C.CHAVE = 2) "
    "ORDER BY V.NUMERO_DOCUMENTO, V.ID_NOTA_FISCAL");
// NOTA is bound again for each note by the constructor's doNota; the bills come by due date, then
// by number.
const QString kSelectFaturas = QStringLiteral(
    "SELECT F.* FROM VORNA_NFE.VW_FATURA2 F WHERE F.ID_NOTA_FISCAL = :NOTA ORDER BY F.DVENC, F.NDUP");
const QString kSelectItens = QStringLiteral(
    "SELECT I.* FROM VORNA_NFE.VW_ITEM_NFE2 I WHERE I.ID_NOTA_FISCAL = :NOTA ORDER BY I.NUMERO_ITEM");

// Returns the query closed, with its text set. The alias is read here, so core::AliasBanco() must
// already give the right database when the report is built.
std::unique_ptr<data::Query> Consulta(const QString& nome, const QString& sql)
{
    auto q = std::make_unique<data::Query>();
    q->setObjectName(nome);
    q->SetDatabaseName(core::AliasBanco());
    q->SQL().SetText(sql);
    return q;
}

const QString kValor = QStringLiteral("#,##0.00");

// A framed value with its small caption above, the way the note's boxes are
// read.
class Folha {
public:
    // Keeps only a reference to the band, so the band must outlive it. One Folha serves one band,
    // because the numbering of element names starts again with each object.
    explicit Folha(Band& band) : band_(band) {}

    void Titulo(double x, double y, double w, const QString& texto)
    {
        auto& rotulo = band_.Add<report::Label>(Nome(), QRectF(x, y, w, 3.5), texto);
        rotulo.SetFont(report::ReportFont(6.5, true));
    }
    void Rotulo(double x, double y, double w, const QString& texto)
    {
        auto& rotulo = band_.Add<report::Label>(Nome(), QRectF(x, y, w, 4.5), texto);
        rotulo.SetFont(report::ReportFont(7, true));
    }
    // A box the emitter fills in and this print leaves blank.
    void Quadro(double x, double y, double w, const QString& legenda)
    {
        // The frame is 7 high and the caption ends at 2.8, which is where Campo starts the value;
        // changing one height means changing the others.
        band_.Add<report::Shape>(Nome(), QRectF(x, y, w, 7)).SetPen(0.2);
        auto& rotulo = band_.Add<report::Label>(Nome(), QRectF(x + 0.5, y + 0.2, w - 1, 2.6), legenda);
        rotulo.SetFont(report::ReportFont(5));
    }
    void Campo(double x, double y, double w, const QString& legenda, const QString& campo,
               const QString& formato = {}, Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter)
    {
        Quadro(x, y, w, legenda);
        auto& valor = band_.Add<report::DataField>(Nome(), QRectF(x + 0.5, y + 2.8, w - 1, 4), campo, formato);
        valor.SetFont(report::ReportFont(7));
        valor.SetAlignment(alinhamento);
    }

private:
    // Band name plus a running number, such as Duplicata1, Duplicata2. A second Folha on the same
    // band would hand out the same names again.
    QString Nome() { return band_.Name() + QString::number(++itens_); }
    Band& band_;
    int itens_ = 0;
};

// One box of the print: its caption and the field it shows; a box without a
// field is left for the emitter to fill in, and money is shown right-aligned.
struct CampoDaNota {
    // The boxes are filled in by position, so the order of these members is part of every table
    // below. The height is not here, since Quadro fixes it.
    double x, y, w;
    const char* legenda;
    const char* campo;
    bool valor = false;
};

void Campos(Folha& folha, std::initializer_list<CampoDaNota> campos)
{
    for (const CampoDaNota& c : campos) {
        const QString legenda = QString::fromUtf8(c.legenda);
        // The null test comes first because the other two branches build a string from campo.
        if (!c.campo)
            folha.Quadro(c.x, c.y, c.w, legenda);
        else if (c.valor)
            folha.Campo(c.x, c.y, c.w, legenda, QString::fromLatin1(c.campo), kValor, Qt::AlignRight);
        else
            folha.Campo(c.x, c.y, c.w, legenda, QString::fromLatin1(c.campo));
    }
}

void DesenhaEmitenteEDestinatario(Folha& c)
{
    // Each row is 7 high and its widths add up to 190, as in 110 + 25 + 15 + 40 for the first.
    Campos(c, {{0, 0, 110, "Emitente", "RAZAO_SOCIAL_EMIT"},
               {110, 0, 25, "No.", "NUMERO_DOCUMENTO"},
               {135, 0, 15, "Série:", "SERIE"},
               {150, 0, 40, "Saída: 1 / Entrada: 2", "TIPO_NOTA"},
               {0, 7, 110, "Endereço", "ENDERECO_REMETENTE"},
               {110, 7, 50, "Município", "ENDERECO_MUNICIPIO"},
               {160, 7, 30, "Telefone", "FONE_EMITENTE"},
               {0, 14, 60, "CNPJ", "CNPJ_EMITENTE"},
               {60, 14, 50, "Inscrição Estadual", "IE_EMIT"},
               {110, 14, 80, "Nome Fantasia", "FANTASIA_EMIT"}});
    c.Titulo(0, 22, 100, QStringLiteral("Destinatário/Remetente"));
    Campos(c, {{0, 25.5, 110, "Nome/Razão Social", "NOME_DEST"},
               {110, 25.5, 50, "CNPJ/CPF", "CNPJ_CPF_DESTINATARIO"},
               {160, 25.5, 30, "Data da Emissão", "DATA_EMISSAO"},
               {0, 32.5, 90, "Endereço", "ENDERECO_DESTINATARIO"},
               {90, 32.5, 45, "Bairro/Distrito", "BAIRRO_DEST"},
               {135, 32.5, 25, "CEP", "CEP_DEST"},
               {160, 32.5, 30, "Data Saída/Entrada", "DATA_SAIDA_ENTRADA"},
               {0, 39.5, 50, "Município", "CIDADE_DEST"},
               {50, 39.5, 25, "Fone/Fax", "FONE_DEST"},
               {75, 39.5, 10, "UF", "UF_DEST"},
               {85, 39.5, 35, "Inscrição Estadual", "IE_DEST"},
               {120, 39.5, 40, "Faturamento", "DESCRICAO_FATURAMENTO"},
               {160, 39.5, 30, "Hora da Saída", "HORA_SAIDA"}});
}

// Continues on the same band below the recipient, whose last row ends at 39.5 + 7 = 46.5; the
// title at 47 follows from that. The carrier's rows end at 82.5, just above the bills' title.
void DesenhaImpostoETransporte(Folha& c)
{
    c.Titulo(0, 47, 100, QStringLiteral("Cálculo do Imposto"));
    Campos(c, {{0, 50.5, 38, "Base de Cálculo do ICMS", "BASE_ICMS", true},
               {38, 50.5, 38, "Valor do ICMS", "VALOR_ICMS", true},
               {76, 50.5, 38, "Valor do ICMS Subst.", "VALOR_ICMS_ST", true},
               {114, 50.5, 38, "Valor Total dos Produtos", "VALOR_PRODUTOS", true},
               {152, 50.5, 38, "Valor do Frete", "VALOR_FRETE", true},
               {0, 57.5, 38, "Valor do Seguro", "VALOR_SEGURO", true},
               {38, 57.5, 38, "Desconto", "VALOR_DESCONTO", true},
               {76, 57.5, 38, "Outras Despesas Acessórias", "VALOR_OUTRAS_DESPESAS", true},
               {114, 57.5, 38, "Valor do IPI", "VALOR_IPI", true},
               {152, 57.5, 38, "Valor Total da Nota", "VALOR_TOTAL", true}});
    c.Titulo(0, 65, 120, QStringLiteral("Transportador / Volumes Transportados"));
    Campos(c, {{0, 68.5, 80, "Razão Social", "NOME_TRANSP"},
               {80, 68.5, 30, "Frete por Conta (1-Emitente 2-Destinatario)", "MODALIDADE_FRETES"},
               {110, 68.5, 20, "CODIGO ANTT", nullptr},
               {130, 68.5, 25, "Placa do Veículo", "PLACA_VEICULO"},
               {155, 68.5, 35, "CNPJ/CPF", "CPF_CNPJ_TRANSPORTADORA"},
               {0, 75.5, 40, "Inscrição Estadual", "IE_TRANSP"},
               {40, 75.5, 15, "UF", "UF_TRANSP"},
               {55, 75.5, 45, "Numeração", "NUMERO_DOCUMENTO"}});
}

// The note's bills, one box row each, under the head.
void DesenhaFatura(Band& cabecalho, Folha& c, report::RowSource* faturas)
{
    // The title goes through the header's own Folha so that its name continues that band's
    // numbering; the bill row is another band and gets a Folha of its own.
    c.Titulo(0, 83, 100, QStringLiteral("Fatura"));
    report::SubReport& fatura = cabecalho.AddSubReport(QStringLiteral("ppSubReportFatura"));
    // The subreport walks its own rows, repeating the Detail band for each bill. It relies on the
    // header's handler having opened the query for this note.
    fatura.SetDataSource(faturas);
    Band& duplicata = fatura.AddBand(BandKind::Detail, QStringLiteral("Duplicata"), 7);
    Folha d(duplicata);
    Campos(d, {{0, 0, 40, "Duplicata", "NDUP"},
               {40, 0, 30, "Data Vencimento", "DVENC"},
               {70, 0, 30, "Valor", "VDUP", true}});
}

// Below the bills: the substitute's registration, then the items, one line
// each under their column titles.
void DesenhaItens(report::SubReport& produtos)
{
    struct Coluna {
        const char* campo;
        const char* titulo;
        double largura;
        const char* formato;
    };
    // The widths add up to 190, the width of the registration box above. A new column has to take
    // its room from the others.
    const Coluna colunas[] = {{"CODIGO_PRODUTO", "Cod. Prod.", 16, ""},
                              {"DESCRICAO", "Descriçao do Produto/Serviço", 44, ""},
                              {"NCM", "NCM/SH", 13, ""},
                              {"CST_ICMS", "CST", 7, ""},
                              {"CFOP", "CFOP", 9, ""},
                              {"UNIDADE", "Unid.", 8, ""},
                              {"QUANTIDADE", "Qtd.", 13, "#,##0.0000"},
                              {"VALOR_UNITARIO", "Vlr. Unit.", 15, "#,####0.0000"},
                              {"VALOR_TOTAL", "Vlr. Total", 15, "#,##0.00"},
                              {"BASE_ICMS", "BC. ICMS", 13, "#,##0.00"},
                              {"VALOR_ICMS", "Vlr. ICMS", 12, "#,##0.00"},
                              {"VALOR_IPI", "Vlr. IPI", 10, "#,##0.00"},
                              {"ALIQUOTA_ICMS", "Aliq.\nICMS", 8, "#,##0.00"},
                              {"ALIQUOTA_IPI", "Aliq.\nIPI", 7, "#,##0.00"}};
    // The 19 holds the box from 1 to 8, the section title from 9 to 12.5 and the column titles
    // from 13 to 19.
    Band& titulos = produtos.AddBand(BandKind::Title, QStringLiteral("ItensTitulo"), 19);
    Folha t(titulos);
    t.Quadro(0, 1, 190, QStringLiteral("INSCRIÇÃO ESTADUAL DO SUBST. TRIBUTÁRIO"));
    t.Titulo(0, 9, 100, QStringLiteral("Dados do Produto/Serviço"));
    Band& item = produtos.AddBand(BandKind::Detail, QStringLiteral("Item"), 4.5);
    double x = 0;
    int n = 0;
    for (const Coluna& col : colunas) {
        ++n;
        // Title and value share the number n and the same x and width, which keeps each value
        // under its heading.
        auto& titulo = titulos.Add<report::Label>(QStringLiteral("ItemTitulo%1").arg(n),
                                                  QRectF(x, 13, col.largura, 6), QString::fromUtf8(col.titulo));
        titulo.SetFont(report::ReportFont(5.5, true));
        // The titles have a height of 6 so that long ones, and those with a line break such as
        // "Aliq.\nICMS", can take two lines.
        titulo.SetWordWrap(true);
        auto& v = item.Add<report::DataField>(QStringLiteral("ItemCampo%1").arg(n), QRectF(x, 0, col.largura, 4.5),
                                              QString::fromLatin1(col.campo), QString::fromLatin1(col.formato));
        v.SetFont(report::ReportFont(6));
        // Columns with a number format are aligned right; text columns keep the field's default
        // alignment.
        if (*col.formato)
            v.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // With widths 16 and 44, the second column starts at 16 and the third at 60.
        x += col.largura;
    }
}

void DesenhaRodape(Band& rodape)
{
    Folha r(rodape);
    r.Titulo(0, 1, 100, QStringLiteral("Dados Adicionais"));
    Campos(r, {{0, 4.5, 130, "INFORMAÇÔES COMPLEMENTARES", "INFORMACOES_COMPLEMENTARES"},
               {130, 4.5, 60, "RESERVADO AO FISCO", nullptr}});
}

} // namespace

// Each note is a group: its head with the bills, its items in the detail,
// its remarks in the footer; the bills and items are read as the note prints.
RelatorioConferencia::RelatorioConferencia()
    : notas_(Consulta(QStringLiteral("Q_Relatorio"), kSelectNotas)),
      faturas_(Consulta(QStringLiteral("Q_RelatorioFatura"), kSelectFaturas)),
      itens_(Consulta(QStringLiteral("Q_RelatorioItens"), kSelectItens)),
      linhasNotas_(std::make_unique<report::DataSetRows>(*notas_)),
      linhasFaturas_(std::make_unique<report::DataSetRows>(*faturas_)),
      linhasItens_(std::make_unique<report::DataSetRows>(*itens_))
{
    Page().paper = report::PaperSize::A4();
    SetDataSource(linhasNotas_.get());
    // Moves a dependent query to the note on the notes' current row. It is closed first so that
    // Open runs it again with the new key instead of keeping the previous note's rows.
    const auto doNota = [this](data::Query& q) {
        q.Close();
        q.ParamByName(u"NOTA").SetAsFloat(notas_->FieldByName(u"ID_NOTA_FISCAL").AsFloat());
        q.Open();
    };

    // The group breaks on ID_NOTA_FISCAL, not on the printed number, so two notes with the same
    // number stay apart. The header's 87 leaves room for the bills' title, which ends at 86.5.
    report::Group& nota = AddGroup(
        QStringLiteral("ppGroup1"), [](const report::RowSource& row) { return row.Value(QStringLiteral("ID_NOTA_FISCAL")); },
        87, 24);
    Band& cabecalho = *nota.header;
    // The bills are opened before the header prints, because their subreport sits inside it.
    cabecalho.OnBeforePrint = [this, doNota](Band&, const report::PrintContext&) {
        doNota(*faturas_);
        return true;
    };
    Folha c(cabecalho);
    DesenhaEmitenteEDestinatario(c);
    DesenhaImpostoETransporte(c);
    DesenhaFatura(cabecalho, c, linhasFaturas_.get());

    // Draws nothing of its own, hence the height of 0.1; it is there to carry the items' subreport
    // and to open its query beforehand.
    Band& detalhe = AddBand(BandKind::Detail, QStringLiteral("ppDetailBand2"), 0.1);
    detalhe.OnBeforePrint = [this, doNota](Band&, const report::PrintContext&) {
        doNota(*itens_);
        return true;
    };
    report::SubReport& produtos = detalhe.AddSubReport(QStringLiteral("ppSubReportItens"));
    produtos.SetDataSource(linhasItens_.get());
    DesenhaItens(produtos);
    DesenhaRodape(*nota.footer);
}

// Defined here because the header only forward-declares data::Query, and unique_ptr needs the
// complete type to delete it.
RelatorioConferencia::~RelatorioConferencia() = default;

// Closing and opening again makes each print read the list of notes afresh. Bills and items are
// left out, since they need a current note and are opened by the bands.
void RelatorioConferencia::BeforePrint()
{
    notas_->Close();
    notas_->Open();
}

} // namespace ne::edoc::nfe_texto
