/*
 * Builds the printable A4 check copy of an electronic invoice or service invoice as a report
 * object with its own rows. Each of the two public builders reads the note's head into one row
 * addressed by column position, loads the items as preformatted text, then draws the head band box
 * by box. The drawing helpers take a vertical position, and those of variable or stacked sections
 * return the next free one, so the order of calls is the order on the page. The head must be
 * closed before the item columns are added, since only then is its height known. Both builders
 * share the logo reader, the instalment grid and the item table, and what they return holds the
 * report together with the rows it reads.
 */
#include "edoc/impressao/conferencia.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/danfe.h"
#include "edoc/impressao/impressao_nfe.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/report/report_fonts.h"

#include <QLocale>

#include <algorithm>
#include <utility>

namespace ne::edoc::impressao {
namespace {

// The connection is looked up by the application's alias on each call and handed out as a
// reference, so callers borrow it and must not keep or free it.
data::Database& BancoDaConferencia()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("impressão de documentos"));
}

// Binds the one parameter the queries here take. The name must stay equal to the :ID placeholder
// in their SQL; a query with a second placeholder needs its own parameter list.
data::Params IdDaNota(double id)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    return p;
}

// The locale is fixed, so the copy reads the same whatever the machine's regional settings are:
// 1234.5 with two decimals gives 1.234,50. It is built once, on first use.
const QLocale& Br()
{
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return br;
}

// A null column converts to 0 and prints as 0,00, so a money box fed by a missing value shows zero
// and not a blank.
QString Valor(const QVariant& v)
{
    return Br().toString(v.toDouble(), 'f', 2);
}

// Weights show at least two decimals and up to four, as the scale gave them.
QString Peso(const QVariant& v)
{
    // Starts from four decimals and drops zeros from the right while more than two decimals
    // remain: 1234.5 becomes 1.234,5000 and ends as 1.234,50, while 12.345 becomes 12,3450 and
    // ends as 12,345.
    QString texto = Br().toString(v.toDouble(), 'f', 4);
    const QChar virgula = Br().decimalPoint().front();
    // The comma's position bounds the loop. Without that test a round weight such as 100,0000
    // would lose its decimals too, and not stop at 100,00.
    while (texto.endsWith(u'0') && texto.indexOf(virgula) < texto.size() - 3)
        texto.chop(1);
    return texto;
}

// Keeps only the digits and, when there are exactly eight, sets them as 12.345-678. With any other
// count the text goes back just as it came, so an incomplete or foreign code is still shown.
QString Cep(const QString& cep)
{
    QString digitos;
    for (const QChar c : cep)
        if (c.isDigit())
            digitos += c;
    return digitos.size() == 8 ? digitos.left(2) + u'.' + digitos.mid(2, 3) + u'-' + digitos.mid(5) : cep;
}

// Joins the parts that have text, trimmed, so a missing street number or district leaves no
// doubled or trailing separator. With nothing present the result is an empty string.
QString Juntos(std::initializer_list<QString> partes, const QString& separador = QStringLiteral(" "))
{
    QStringList presentes;
    for (const QString& p : partes)
        if (!p.trimmed().isEmpty())
            presentes << p.trimmed();
    return presentes.join(separador);
}

// Who pays the freight, as the DANFE names the modality.
QString FretePorConta(const QVariant& modalidade)
{
    // Null is told apart before the conversion: toInt() would make it 0, and a note without a
    // modality would then print the issuer as the one who pays.
    switch (modalidade.isNull() ? 9 : modalidade.toInt()) {
    case 0: return QStringLiteral("0-Emitente");
    case 1: return QStringLiteral("1-Dest/Rem");
    case 2: return QStringLiteral("2-Terceiros");
    default: return QStringLiteral("9-Sem Frete");
    }
}

// The decimals of an item's quantity on the conference copy: notes typed by
// hand or brought from outside (origin 'F' or 'A') and the entry notes
// issued by a third party as returns follow the company's setting; the
// others always show four.
int CasasQuantidade(const QString& origem, int emitente, int tipoDocumento, int finalidade, int casasEmpresa)
{
    // For the third case all three conditions must hold together; a return with another document
    // type or issuer code keeps the four decimals.
    const bool daEmpresa = origem == u"F" || origem == u"A" || (emitente == 0 && tipoDocumento == 0 && finalidade == 4);
    if (!daEmpresa)
        return 4;
    // A setting from 0 to 4 is used as it is, and one outside that range gives 5. With origin 'F',
    // a setting of 2 prints 10,00 and a setting of 7 prints 10,00000.
    return casasEmpresa >= 0 && casasEmpresa <= 4 ? casasEmpresa : 5;
}

// Draws the framed boxes of a DANFE-like page on one band: a section title,
// boxes with their small caption above the value, plain texts.
class Folha {
public:
    // Only a reference to the band is kept, so the report that owns the band must outlive this
    // object.
    explicit Folha(report::Band& band) : band_(band) {}

    // The other drawing methods place their text through this one. The label comes back by
    // reference so that a caller can go on setting it, as the remarks do to turn word wrap on.
    report::Label& Texto(double x, double y, double w, double h, const QString& texto, double pontos, bool negrito,
                         Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter)
    {
        auto& rotulo = band_.Add<report::Label>(Nome(), QRectF(x, y, w, h), texto);
        rotulo.SetFont(report::ReportFont(pontos, negrito));
        rotulo.SetAlignment(alinhamento);
        return rotulo;
    }
    void Secao(double y, const QString& titulo) { Texto(0, y, 120, 4, titulo, 7.5, true); }
    // Caption and value share the fixed height of 8: the caption takes 0.3 to 3.3 and the value
    // 3.3 to 7.7, both inset by 0.8 from the sides so the text stays clear of the frame. `numero`
    // moves only the value to the right.
    void Caixa(double x, double y, double w, const QString& legenda, const QString& valor, bool numero = false)
    {
        band_.Add<report::Shape>(Nome(), QRectF(x, y, w, kAltura)).SetPen(0.2);
        Texto(x + 0.8, y + 0.3, w - 1.6, 3, legenda, 5.5, false);
        Texto(x + 0.8, y + 3.3, w - 1.6, 4.4, valor, 8, false,
              (numero ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    void Logo(double x, double y, double w, double h, const QImage& imagem)
    {
        // A company without a logo gives a null image; nothing is added then, and the space to the
        // left of the issuer stays empty.
        if (imagem.isNull())
            return;
        auto& item = band_.Add<report::ImageItem>(Nome(), QRectF(x, y, w, h), imagem);
        item.SetKeepAspect(true);
    }

    // The heading of the item list below the head, with the stamp that the
    // copy has no fiscal value; the head ends just under it.
    void FechaCabecalho(double y, double largura, const QString& tituloItens)
    {
        Secao(y, tituloItens);
        Texto(largura - 60, y, 60, 4, QStringLiteral("SEM VALOR FISCAL"), 7.5, true,
              Qt::AlignRight | Qt::AlignVCenter);
        // Fixes the height of a band that was created with 0. It has to come after the last box of
        // the head, with `y` at the first free position: for 129 the band ends at 134, the heading
        // taking 4 and a gap of 1.
        band_.SetHeight(y + 5);
    }

    // The row helpers add this height to get the next row's position, so adjoining rows share
    // their border line. Changing it also means moving the caption and value offsets in Caixa.
    static constexpr double kAltura = 8;

private:
    // Gives the items of the band the names C1, C2 and so on. The count belongs to this object and
    // starts again with each new one, so a band drawn through two of them would get repeated
    // names.
    QString Nome() { return QStringLiteral("C%1").arg(++itens_); }
    report::Band& band_;
    int itens_ = 0;
};

// The instalments with a value, three across.
double DesenhaParcelas(Folha& folha, double y, double largura, double idNota)
{
    // The texts are collected before anything is drawn because the height returned depends on how
    // many there are.
    QStringList parcelas;
    for (const std::vector<QVariant>& f : BancoDaConferencia().SelectRows(
             QStringLiteral("SELECT NDUP, TO_CHAR(DVENC, 'dd/mm/yyyy'), VDUP FROM VORNA_NFE.VW_FATURA2 WHERE "
                            "ID_NOTA_FISCAL = :ID AND VDUP > 0 ORDER BY NDUP"),
             IdDaNota(idNota)))
        parcelas << QStringLiteral("%1   %2   %3").arg(f[0].toString(), f[1].toString(), Valor(f[2]));
    folha.Secao(y, QStringLiteral("FATURA / DUPLICATA"));
    // The remainder picks the column and the quotient the row, so the order runs across and then
    // down: the fourth instalment (i = 3) starts the second row, at y + 9.
    for (qsizetype i = 0; i < parcelas.size(); ++i)
        folha.Texto(double(i % 3) * largura / 3, y + 4 + 5.0 * double(i / 3), largura / 3, 5, parcelas[i], 8, false);
    // Rounds the count up to whole rows and reserves at least one, so the section keeps its place
    // on a note without instalments: none gives y + 10, three also y + 10, four y + 15.
    return y + 5 + 5.0 * double(std::max<qsizetype>(1, (parcelas.size() + 2) / 3));
}

// The page's head: logo, issuer, the note's number and series.
void DesenhaEmitente(Folha& folha, double largura, const QImage& logo, const QString& nome,
                     const QStringList& linhas, const QString& numero, const QString& serie)
{
    folha.Logo(0, 0, 28, 20, logo);
    folha.Texto(30, 0, largura - 80, 6, nome, 11, true);
    // Lines start at 7 and step by 4.5, so three of them end at 20.5, just above the stamp both
    // callers place at 22; a fourth would run into it. An empty line still takes its place.
    for (qsizetype i = 0; i < linhas.size(); ++i)
        folha.Texto(30, 7 + 4.5 * double(i), largura - 80, 4.5, linhas[i], 8, false);
    folha.Texto(largura - 48, 0, 48, 6, QStringLiteral("No. %1").arg(numero), 11, true);
    folha.Texto(largura - 48, 6.5, 48, 5, QStringLiteral("Série: %1").arg(serie), 9, false);
}

// The stamp tells a clerk at a glance why the copy has no fiscal value.
void DesenhaTitulo(Folha& folha, double y, double largura, const NotaImpressao& nota)
{
    // Only situation 'C' is stamped as cancelled; any other, an empty one included, is stamped as
    // a copy for checking. The text takes 10 in height, which callers allow for when placing the
    // line below it.
    folha.Texto(0, y, largura, 10,
                nota.situacao == u"C" ? QStringLiteral("Documento Cancelado")
                                      : QStringLiteral("Documento para Conferência"),
                16, true, Qt::AlignCenter);
}

// One column of the item table. `campo` must match a column name of the row source, as the detail
// field looks its value up by it; `numero` aligns title and values to the right.
struct Coluna {
    const char* campo;
    const char* titulo;
    double largura;
    bool numero;
};

// `pontos`: the size of the values; the titles are a point smaller and may
// take two lines.
void DesenhaItens(report::Report& r, const std::vector<Coluna>& colunas, double pontos = 8)
{
    // Both bands are filled in the same loop, so the reference to the first must stay valid after
    // the second is added. Title and field take the same x and width, which keeps them aligned.
    report::Band& cabecalho = r.AddBand(report::BandKind::ColumnHeader, QStringLiteral("CabecalhoItens"), 6);
    report::Band& detalhe = r.AddBand(report::BandKind::Detail, QStringLiteral("Item"), 5);
    double x = 0;
    for (const Coluna& col : colunas) {
        const Qt::Alignment alinhamento = (col.numero ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        auto& t = cabecalho.Add<report::Label>(QStringLiteral("T_%1").arg(QLatin1String(col.campo)),
                                               QRectF(x, 0, col.largura, 6), QString::fromUtf8(col.titulo));
        t.SetFont(report::ReportFont(pontos - 1, true));
        t.SetAlignment(alinhamento);
        t.SetWordWrap(true);
        auto& f = detalhe.Add<report::DataField>(QStringLiteral("F_%1").arg(QLatin1String(col.campo)),
                                                 QRectF(x, 0, col.largura, 5), QString::fromLatin1(col.campo));
        f.SetFont(report::ReportFont(pontos));
        f.SetAlignment(alinhamento);
        // Columns are laid edge to edge and nothing checks the sum of their widths against the
        // page; the callers make it fit by giving the description whatever the others leave.
        x += col.largura;
    }
}

// An A4 page and its head band, drawn box by box: the head grows with the
// instalments, so its height is known once drawn.
Folha CabecalhoA4(report::Report& r, const QString& titulo)
{
    r.SetTitle(titulo);
    r.Page().paper = report::PaperSize::A4();
    r.Page().margins = {10, 10, 10, 10};
    // The height of 0 is provisional until FechaCabecalho sets the real one. The object returned
    // refers to a band inside `r`, so it is usable only while that report exists.
    return Folha(r.AddBand(report::BandKind::Title, QStringLiteral("Titulo"), 0));
}

// The note's head row: issuer, recipient, totals, carrier, volumes and
// remarks, its columns read by position; a note not found reads empty.
class LinhaDaNota {
public:
    explicit LinhaDaNota(std::vector<QVariant> colunas) : colunas_(std::move(colunas)) {}
    bool Vazia() const { return colunas_.empty(); }
    // With a row present the index is not checked, so it must be below the number of columns
    // selected. Without a row each index reads as null, which lets the page be drawn with blanks
    // and zeros.
    QVariant Col(size_t i) const { return colunas_.empty() ? QVariant() : colunas_[i]; }
    QString Txt(size_t i) const { return Col(i).toString(); }

private:
    std::vector<QVariant> colunas_;
};

// The drawing code uses these columns by number, counted from 0, so a column put in the middle
// shifts all those after it; the recipient's phone (50) and the kind of volumes (51) stand at the
// end. The outgoing-note data comes through subselects with SUM or MAX, so several such rows for
// one note still give a single head row. The left joins keep a note that has no carrier or no
// company parameters.
LinhaDaNota LeCabecalhoNFe(double idNota)
{
    return LinhaDaNota(BancoDaConferencia().SelectRow(
        QStringLiteral(
            "SELECT V.FANTASIA_EMIT, V.ENDERECO_EMIT, V.NUMERO_EMIT, V.BAIRRO_EMIT, V.CIDADE_EMIT, V.CEP_EMIT, "
            "E.FONE, CASE WHEN V.TIPO_DOCUMENTO = 0 THEN 2 ELSE 1 END, "
            "V.NOME_DEST, VORNA.FORMATA_CNPJ(V.DOCUMENTO_DEST), TO_CHAR(V.DATA_EMISSAO, 'dd/mm/yyyy'), "
            "V.ENDERECO_DEST, V.NUMERO_DEST, V.BAIRRO_DEST, V.CEP_DEST, TO_CHAR(V.DATA_SAIDA_ENTRADA, 'dd/mm/yyyy'), "
            "V.CIDADE_DEST, V.UF_DEST, V.IE_DEST, "
            // The load list's departure time, else the time of the print.
            "NVL((SELECT TO_CHAR(MAX(R.HORARIO_SAIDA), 'HH24:MI:SS') FROM VORNA_MAT.NOTA_SAIDA S "
            "JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO "
            "WHERE S.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL), TO_CHAR(SYSDATE, 'HH24:MI:SS')), "
            "NVL(V.BASE_ICMS, 0), NVL(V.VALOR_ICMS, 0) - NVL(V.VALOR_FCP, 0), "
            "(SELECT SUM(T.BASE_ICMS_ST) FROM VORNA_NFE.ITEM_NOTA I JOIN VORNA_NFE.ITEM_NOTA_TRIBUTOS T ON "
            "T.ID_ITEM_NOTA = I.ID_ITEM_NOTA WHERE I.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL), "
            "NVL(V.VALOR_ICMS_ST, 0) - NVL(V.VALOR_FCP_ST, 0), V.VALOR_PRODUTOS, V.VALOR_FRETE, V.VALOR_SEGURO, "
            "V.VALOR_DESCONTO, V.VALOR_OUTRAS_DESPESAS, V.VALOR_IPI, V.VALOR_TOTAL, "
            "V.NOME_TRANSP, V.MODALIDADE_FRETE, V.PLACA_VEICULO, VORNA.FORMATA_CNPJ(V.CNPJ_TRANSP), "
            "TE.ENDERECO, TE.CIDADE, V.UF_TRANSP, V.IE_TRANSP, "
            "(SELECT SUM(S.QUANTIDADE_VOLUMES) FROM VORNA_MAT.NOTA_SAIDA S WHERE S.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL), "
            "(SELECT MAX(S.MARCA) FROM VORNA_MAT.NOTA_SAIDA S WHERE S.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL), "
            "(SELECT SUM(S.PESO_BRUTO) FROM VORNA_MAT.NOTA_SAIDA S WHERE S.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL), "
            "(SELECT SUM(S.PESO_LIQUIDO) FROM VORNA_MAT.NOTA_SAIDA S WHERE S.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL), "
            "V.INFORMACOES_COMPLEMENTARES, NF.INFORMACOES_ADICIONAIS_FISCO, "
            "V.ORIGEM, NVL(NF.EMITENTE, 0), NVL(V.TIPO_DOCUMENTO, 1), NVL(NF.FINALIDADE_EMISSAO, 0), "
            "NVL(P.CASA_DECIMAL_QUANTIDADE_NFE, 4), V.FONE_DEST, "
            "(SELECT MAX(S.ESPECIE_VOLUMES) FROM VORNA_MAT.NOTA_SAIDA S WHERE S.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL) "
            "FROM VORNA_NFE.VW_NFE2 V JOIN VORNA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL "
            "LEFT JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = V.CODIGO_EMPRESA "
            "LEFT JOIN VORNA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = V.CODIGO_EMPRESA "
            "LEFT JOIN VORNA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = NF.SEQUENCIAL_TRANSPORTADORA "
            "LEFT JOIN VORNA_VEN.ENTIDADE TE ON TE.ID_ENTIDADE = T.ID_ENTIDADE WHERE V.ID_NOTA_FISCAL = :ID"),
        IdDaNota(idNota)));
}

// The item as the DANFE shows it: the commercial unit, quantity and price
// when the note has them, the ICMS without its poverty-fund share.
std::unique_ptr<report::MemoryRowSource> ItensDaNFe(double idNota, int casas)
{
    // These names are the contract with DesenhaColunasNFe, whose fields refer to them, and their
    // order is the order of the values in AddRow below. A new column has to be added in all three
    // places.
    auto itens = std::make_unique<report::MemoryRowSource>(QStringList{
        QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), QStringLiteral("NCM"), QStringLiteral("CST"),
        QStringLiteral("CFOP"), QStringLiteral("UNIDADE"), QStringLiteral("QUANTIDADE"), QStringLiteral("VALOR"),
        QStringLiteral("TOTAL"), QStringLiteral("BASE_ICMS"), QStringLiteral("VALOR_ICMS"), QStringLiteral("VALOR_IPI"),
        QStringLiteral("ALIQUOTA_ICMS"), QStringLiteral("ALIQUOTA_IPI")});
    for (const std::vector<QVariant>& i : BancoDaConferencia().SelectRows(
             QStringLiteral("SELECT I.CODIGO_PRODUTO, I.DESCRICAO, I.INFORMACAO_ADICIONAL, I.NCM, I.CST_ICMS, I.CFOP, "
                            "NVL(I.UNIDADE_COMERCIAL, I.UNIDADE), NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE), "
                            "NVL(I.VALOR_UNITARIO_COMERCIAL, I.VALOR_UNITARIO), I.VALOR_TOTAL, NVL(I.BASE_ICMS, 0), "
                            "NVL(I.VALOR_ICMS, 0) - NVL(I.VALOR_FCP, 0), NVL(I.VALOR_IPI, 0), "
                            "NVL(I.ALIQUOTA_ICMS, 0) - NVL(I.ALIQUOTA_FCP, 0), NVL(I.ALIQUOTA_IPI, 0), I.TIPO_DEVOLUCAO "
                            "FROM VORNA_NFE.VW_ITEM_NFE2 I WHERE I.ID_NOTA_FISCAL = :ID ORDER BY I.ID_ITEM_NOTA"),
             IdDaNota(idNota))) {
        // A return of value only gives no goods back.
        const double quantidade = i[15].toString() == u"V" ? 0.0 : i[7].toDouble();
        // Numbers go in already formatted as text, because the quantity's decimals vary from note
        // to note. The unit price has six decimals and the totals two. Description and additional
        // information share one cell, with no stray space when the second is missing.
        itens->AddRow({i[0], Juntos({i[1].toString(), i[2].toString()}), i[3], i[4], i[5], i[6],
                       Br().toString(quantidade, 'f', casas), Br().toString(i[8].toDouble(), 'f', 6), Valor(i[9]),
                       Valor(i[10]), Valor(i[11]), Valor(i[12]), Valor(i[13]), Valor(i[14])});
    }
    return itens;
}

// One row of boxes of the head; a box without a width runs to the page's
// right edge.
struct CaixaDaLinha {
    double x;
    double largura;
    QString legenda;
    QString valor;
    bool numero = false;
};

// Draws one row and returns the position right below it. A width of 0 means up to the right edge:
// on a page 190 wide, a box at 155 gets 35.
double LinhaDeCaixas(Folha& folha, double y, double larguraPagina, const std::vector<CaixaDaLinha>& caixas)
{
    for (const CaixaDaLinha& c : caixas)
        folha.Caixa(c.x, y, c.largura > 0 ? c.largura : larguraPagina - c.x, c.legenda, c.valor, c.numero);
    return y + Folha::kAltura;
}

// Boxes of one width side by side across the page, each a money value.
double LinhaDeValores(Folha& folha, double y, double larguraPagina, const LinhaDaNota& n,
                      const std::vector<std::pair<QString, size_t>>& valores)
{
    // The page width is divided by the number of boxes, so five on a width of 190 take 38 each and
    // six about 31.67. The second member of each pair is the column position in the head row.
    const double largura = larguraPagina / double(valores.size());
    for (size_t i = 0; i < valores.size(); ++i)
        folha.Caixa(double(i) * largura, y, largura, valores[i].first, Valor(n.Col(valores[i].second)), true);
    return y + Folha::kAltura;
}

// Logo, issuer, number and series, the kind of note, the stamp and the key.
void DesenhaCabecalhoNFe(Folha& f, double l, const QImage& logo, const NotaImpressao& nota, const LinhaDaNota& n)
{
    // The issuer's lines are built so that missing data leaves no trace: the phone's caption is
    // dropped along with an empty number.
    DesenhaEmitente(f, l, logo, n.Txt(0),
                    {Juntos({n.Txt(1), n.Txt(2), n.Txt(3)}), Juntos({n.Txt(4), Cep(n.Txt(5))}, QStringLiteral(" - ")),
                     n.Txt(6).isEmpty() ? QString() : QStringLiteral("FONE: ") + n.Txt(6)},
                    nota.numero, nota.serie);
    f.Texto(l - 48, 12, 24, 4, QStringLiteral("Saída: 1"), 7, false);
    f.Texto(l - 48, 16, 24, 4, QStringLiteral("Entrada: 2"), 7, false);
    // Column 7 comes from the query already turned into the legend's code: document type 0 gives 2
    // (entry), and anything else gives 1 (exit).
    f.Caixa(l - 22, 12, 10, QString(), n.Txt(7));
    DesenhaTitulo(f, 22, l, nota);
    // This line takes 33 to 38, under the stamp that ends at 32. The head above the recipient has
    // fixed positions, which is why the caller can start the next section at 39.
    f.Texto(0, 33, l, 5, nota.chave.isEmpty() ? QString() : QStringLiteral("Chave: %1").arg(ChaveFormatada(nota.chave)),
            8, false);
}

// Takes 4 for the title, three rows of 8 and a gap of 1, so a start at 39 returns 68. The last box
// of each row has width 0 and absorbs any difference in page width.
double DesenhaDestinatario(Folha& f, double y, double l, const LinhaDaNota& n)
{
    f.Secao(y, QStringLiteral("DESTINATÁRIO / REMETENTE"));
    y = LinhaDeCaixas(f, y + 4, l,
                      {{0, 110, QStringLiteral("NOME/RAZÃO SOCIAL"), n.Txt(8)},
                       {110, 45, QStringLiteral("CNPJ/CPF"), n.Txt(9)},
                       {155, 0, QStringLiteral("DATA DA EMISSÃO"), n.Txt(10)}});
    y = LinhaDeCaixas(f, y, l,
                      {{0, 90, QStringLiteral("ENDEREÇO"), Juntos({n.Txt(11), n.Txt(12)}, QStringLiteral(", "))},
                       {90, 45, QStringLiteral("BAIRRO/DISTRITO"), n.Txt(13)},
                       {135, 25, QStringLiteral("CEP"), Cep(n.Txt(14))},
                       {160, 0, QStringLiteral("DATA DE SAÍDA/ENTRADA"), n.Txt(15)}});
    y = LinhaDeCaixas(f, y, l,
                      {{0, 70, QStringLiteral("MUNICÍPIO"), n.Txt(16)},
                       {70, 30, QStringLiteral("FONE/FAX"), n.Txt(50)},
                       {100, 10, QStringLiteral("UF"), n.Txt(17)},
                       {110, 50, QStringLiteral("INSCRIÇÃO ESTADUAL"), n.Txt(18)},
                       {160, 0, QStringLiteral("HORA DE SAÍDA"), n.Txt(19)}});
    return y + 1;
}

// The values are columns 20 to 30 of the head row, five in the first row and six in the second.
// The ICMS amounts arrive with the poverty-fund share already taken off by the query: 180 with a
// share of 20 prints 160,00.
double DesenhaImpostos(Folha& f, double y, double l, const LinhaDaNota& n)
{
    f.Secao(y, QStringLiteral("CÁLCULO DO IMPOSTO"));
    y = LinhaDeValores(f, y + 4, l, n,
                       {{QStringLiteral("BASE DE CÁLCULO DO ICMS"), 20}, {QStringLiteral("VALOR DO ICMS"), 21},
                        {QStringLiteral("BASE DE CÁLCULO ICMS ST"), 22}, {QStringLiteral("VALOR DO ICMS ST"), 23},
                        {QStringLiteral("VALOR TOTAL DOS PRODUTOS"), 24}});
    y = LinhaDeValores(f, y, l, n,
                       {{QStringLiteral("VALOR DO FRETE"), 25}, {QStringLiteral("VALOR DO SEGURO"), 26},
                        {QStringLiteral("DESCONTO"), 27}, {QStringLiteral("OUTRAS DESPESAS ACESSÓRIAS"), 28},
                        {QStringLiteral("VALOR DO IPI"), 29}, {QStringLiteral("VALOR TOTAL DA NOTA"), 30}});
    return y + 1;
}

// Boxes whose value is an empty string, the ANTT code and the numbering, are drawn as blank frames
// to keep the layout. A note without outgoing-note rows has null volumes and weights, which print
// as 0 and 0,00.
double DesenhaTransporte(Folha& f, double y, double l, const LinhaDaNota& n)
{
    f.Secao(y, QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
    y = LinhaDeCaixas(f, y + 4, l,
                      {{0, 62, QStringLiteral("RAZÃO SOCIAL"), n.Txt(31)},
                       {62, 28, QStringLiteral("FRETE POR CONTA"), FretePorConta(n.Col(32))},
                       {90, 25, QStringLiteral("CÓDIGO ANTT"), QString()},
                       {115, 25, QStringLiteral("PLACA DO VEÍCULO"), n.Txt(33)},
                       {140, 0, QStringLiteral("CNPJ/CPF"), n.Txt(34)}});
    y = LinhaDeCaixas(f, y, l,
                      {{0, 90, QStringLiteral("ENDEREÇO"), n.Txt(35)},
                       {90, 55, QStringLiteral("MUNICÍPIO"), n.Txt(36)},
                       {145, 10, QStringLiteral("UF"), n.Txt(37)},
                       {155, 0, QStringLiteral("INSCRIÇÃO ESTADUAL"), n.Txt(38)}});
    // The two weights share what remains after the first 125 of the row: on a width of 190 each
    // gets 32.5.
    const double peso = (l - 125) / 2;
    y = LinhaDeCaixas(f, y, l,
                      {{0, 25, QStringLiteral("QUANTIDADE"), Br().toString(n.Col(39).toDouble(), 'f', 0), true},
                       {25, 35, QStringLiteral("ESPÉCIE"), n.Txt(51)},
                       {60, 35, QStringLiteral("MARCA"), n.Txt(40)},
                       {95, 30, QStringLiteral("NUMERAÇÃO"), QString()},
                       {125, peso, QStringLiteral("PESO BRUTO"), Peso(n.Col(41)), true},
                       {125 + peso, peso, QStringLiteral("PESO LÍQUIDO"), Peso(n.Col(42)), true}});
    return y + 1;
}

// The fixed columns add up to 145 and the description takes the rest, 45 on a width of 190.
// Widening a column or adding one means changing the 145 as well, or the table passes the right
// margin.
void DesenhaColunasNFe(report::Report& r, double l)
{
    DesenhaItens(r,
                 {{"CODIGO", "Cod. Prod.", 14, false},
                  {"DESCRICAO", "Descriçao do Produto/Serviço", l - 145, false},
                  {"NCM", "NCM/SH", 12, false},
                  {"CST", "CST", 6, false},
                  {"CFOP", "CFOP", 7, false},
                  {"UNIDADE", "Unid.", 7, false},
                  {"QUANTIDADE", "Qtd.", 14, true},
                  {"VALOR", "Vlr. Unit.", 16, true},
                  {"TOTAL", "Vlr. Total", 14, true},
                  {"BASE_ICMS", "BC. ICMS", 14, true},
                  {"VALOR_ICMS", "Vlr. ICMS", 12, true},
                  {"VALOR_IPI", "Vlr. IPI", 11, true},
                  {"ALIQUOTA_ICMS", "Aliq. ICMS", 9, true},
                  {"ALIQUOTA_IPI", "Aliq. IPI", 9, true}},
                 6.5);
}

// The remarks for the recipient beside the space kept for the tax office.
void DesenhaDadosAdicionaisNFe(report::Report& r, double l, const LinhaDaNota& n)
{
    // The height of 36 is fixed and the text boxes end at 35, so long remarks wrap inside 26 and
    // do not push the band down. The two halves take 65% and 34% of the width, with 1% between
    // them.
    report::Band& adicionais = r.AddBand(report::BandKind::Summary, QStringLiteral("DadosAdicionais"), 36);
    Folha a(adicionais);
    a.Secao(2, QStringLiteral("DADOS ADICIONAIS"));
    a.Texto(0, 6, l * 0.65, 3, QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), 5.5, false);
    a.Texto(0, 9, l * 0.65, 26, n.Txt(43), 7.5, false, Qt::AlignLeft | Qt::AlignTop).SetWordWrap(true);
    a.Texto(l * 0.66, 6, l * 0.34, 3, QStringLiteral("RESERVADO AO FISCO"), 5.5, false);
    a.Texto(l * 0.66, 9, l * 0.34, 26, n.Txt(44), 7.5, false, Qt::AlignLeft | Qt::AlignTop).SetWordWrap(true);
}

} // namespace

// Reads the logo on the first call and answers from memory afterwards, so several copies printed
// with the same object cost one read. The reference belongs to this object and is valid as long as
// it lives.
const QImage& LogoDasConferencias::Imagem()
{
    if (!lido_) {
        // Set before the read, so a company without a logo, or a read that throws, is not tried
        // again on the next note; later calls return the empty image.
        lido_ = true;
        imagem_ = core::LogotipoEmpresa().value_or(QImage());
    }
    return imagem_;
}

// The head is drawn top to bottom, each section starting where the one before ended. Without
// instalments the positions run 39, 68, 79, 100 and 129, and the head closes at 134; a fourth
// instalment moves everything after it down by 5.
std::unique_ptr<Conferencia> ConferenciaNFe(const NotaImpressao& nota, LogoDasConferencias& logo)
{
    auto c = std::make_unique<Conferencia>();
    const LinhaDaNota n = LeCabecalhoNFe(nota.id);
    // The decimals must be settled before the items are read, since ItensDaNFe writes the
    // quantities as text. For a note not found the codes read as 0 and the origin as empty, which
    // gives four.
    const int casas = CasasQuantidade(n.Txt(45), n.Col(46).toInt(), n.Col(47).toInt(), n.Col(48).toInt(),
                                      n.Vazia() ? 4 : n.Col(49).toInt());
    c->itens = ItensDaNFe(nota.id, casas);

    report::Report& r = c->relatorio;
    Folha f = CabecalhoA4(r, QStringLiteral("Conferência NF-e %1").arg(nota.numero));
    const double l = r.Page().PrintableWidth();
    DesenhaCabecalhoNFe(f, l, logo.Imagem(), nota, n);
    double y = DesenhaDestinatario(f, 39, l, n);
    y = DesenhaParcelas(f, y, l, nota.id) + 1;
    y = DesenhaImpostos(f, y, l, n);
    y = DesenhaTransporte(f, y, l, n);
    f.FechaCabecalho(y, l, QStringLiteral("DADOS DO PRODUTO/SERVIÇO"));
    DesenhaColunasNFe(r, l);
    DesenhaDadosAdicionaisNFe(r, l, n);
    // The report receives a plain pointer while `c` keeps ownership of the rows, so they must stay
    // in place for as long as the report is printed or previewed from this object.
    r.SetDataSource(c->itens.get());
    return c;
}

namespace {

// The service note's head row: provider, customer, service code and remarks.
LinhaDaNota LeCabecalhoNFSe(double idNota)
{
    return LinhaDaNota(BancoDaConferencia().SelectRow(
        QStringLiteral(
            "SELECT NVL(E.NOME_FANTASIA, E.RAZAO_SOCIAL), E.ENDERECO, E.NUMERO, E.BAIRRO, E.CIDADE, E.UF, E.CEP, "
            "E.CGC, E.INSCRICAO_MUNICIPAL, TO_CHAR(NVL(N.DATA_EMISSAO, S.DATA_EMISSAO), 'dd/mm/yyyy'), "
            "C.RAZAO_SOCIAL, C.CGC, C.INSCRICAO_MUNICIPAL, C.ENDERECO, C.NUMERO, C.BAIRRO, C.CIDADE, C.UF, C.CEP, "
            "S.CODIGO_ATIVIDADE_SERVICO, S.OBSERVACOES "
            "FROM VORNA_NFE.NOTA_FISCAL N LEFT JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
            "LEFT JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
            "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE WHERE N.ID_NOTA_FISCAL = :ID"),
        IdDaNota(idNota)));
}

// The services of the note, with the totals of their values and of the ISS
// their rates give.
struct ServicosDaNota {
    std::unique_ptr<report::MemoryRowSource> itens;
    double total = 0;
    double iss = 0;
};

// Rows and totals come from one pass over the same query, so the sums printed in the head agree
// with the items listed below it.
ServicosDaNota LeServicos(double idNota)
{
    ServicosDaNota s;
    s.itens = std::make_unique<report::MemoryRowSource>(
        QStringList{QStringLiteral("DESCRICAO"), QStringLiteral("UNIDADE"), QStringLiteral("QUANTIDADE"),
                    QStringLiteral("VALOR_UNITARIO"), QStringLiteral("ALIQUOTA_ISS"), QStringLiteral("VALOR_TOTAL")});
    for (const std::vector<QVariant>& i : BancoDaConferencia().SelectRows(
             QStringLiteral("SELECT I.DESCRICAO, I.UNIDADE, I.QUANTIDADE, I.VALOR_UNITARIO, NVL(I.ALIQUOTA_ISS, 0), "
                            "NVL(I.VALOR_TOTAL, 0) FROM VORNA_MAT.ITEM_NOTA_SERVICO I JOIN VORNA_MAT.NOTA_SAIDA S ON "
                            "S.SEQUENCIAL_NOTA_SAIDA = I.SEQUENCIAL_NOTA_SAIDA WHERE S.ID_NOTA_FISCAL = :ID "
                            "ORDER BY I.SEQUENCIAL_ITEM_NOTA_SERVICO"),
             IdDaNota(idNota))) {
        s.total += i[5].toDouble();
        // The rate is a percentage: 1000 at 5 adds 50 and 200 at 2 adds 4, giving a tax of 54 on a
        // total of 1200. The sum is kept unrounded and only the printed text is cut to two
        // decimals.
        s.iss += i[5].toDouble() * i[4].toDouble() / 100.0;
        s.itens->AddRow({i[0], i[1], Br().toString(i[2].toDouble(), 'f', 2), Br().toString(i[3].toDouble(), 'f', 4),
                         Valor(i[4]), Valor(i[5])});
    }
    return s;
}

// Logo, provider with its registrations, number and series, the date of
// issue, the stamp and the RPS it comes from.
void DesenhaCabecalhoNFSe(Folha& f, double l, const QImage& logo, const NotaImpressao& nota, const LinhaDaNota& n)
{
    // The registrations share the third and last line there is room for; the municipal one goes in
    // with its caption only when it is filled.
    DesenhaEmitente(f, l, logo, n.Txt(0),
                    {Juntos({n.Txt(1), n.Txt(2), n.Txt(3)}),
                     Juntos({n.Txt(4), n.Txt(5), Cep(n.Txt(6))}, QStringLiteral(" - ")),
                     Juntos({QStringLiteral("CNPJ: ") + n.Txt(7),
                             n.Txt(8).isEmpty() ? QString() : QStringLiteral("Inscrição Municipal: ") + n.Txt(8)},
                            QStringLiteral("   "))},
                    nota.numero, nota.serie);
    f.Texto(l - 48, 12, 48, 5, QStringLiteral("Emissão: %1").arg(n.Txt(9)), 8, false);
    DesenhaTitulo(f, 22, l, nota);
    f.Texto(0, 32, l, 5, QStringLiteral("NOTA FISCAL DE SERVIÇO ELETRÔNICA - RPS %1").arg(nota.numero), 9, true,
            Qt::AlignCenter);
}

// A title, two rows of boxes and a gap: a start at 39 returns 60.
double DesenhaTomador(Folha& f, double y, double l, const LinhaDaNota& n)
{
    f.Secao(y, QStringLiteral("TOMADOR DO SERVIÇO"));
    y = LinhaDeCaixas(f, y + 4, l,
                      {{0, 110, QStringLiteral("NOME/RAZÃO SOCIAL"), n.Txt(10)},
                       {110, 45, QStringLiteral("CNPJ/CPF"), n.Txt(11)},
                       {155, 0, QStringLiteral("INSCRIÇÃO MUNICIPAL"), n.Txt(12)}});
    y = LinhaDeCaixas(f, y, l,
                      {{0, 90, QStringLiteral("ENDEREÇO"), Juntos({n.Txt(13), n.Txt(14)}, QStringLiteral(", "))},
                       {90, 40, QStringLiteral("BAIRRO"), n.Txt(15)},
                       {130, 35, QStringLiteral("MUNICÍPIO"), n.Txt(16)},
                       {165, 8, QStringLiteral("UF"), n.Txt(17)},
                       {173, 0, QStringLiteral("CEP"), Cep(n.Txt(18))}});
    return y + 1;
}

// The totals come from the services read, not from the head row. The two value boxes split what
// the service code's 50 leaves, 70 each on a width of 190.
double DesenhaValoresNFSe(Folha& f, double y, double l, const LinhaDaNota& n, const ServicosDaNota& s)
{
    f.Secao(y, QStringLiteral("VALORES"));
    const double metade = (l - 50) / 2;
    y = LinhaDeCaixas(f, y + 4, l,
                      {{0, 50, QStringLiteral("CÓDIGO DO SERVIÇO"), n.Txt(19)},
                       {50, metade, QStringLiteral("VALOR TOTAL DOS SERVIÇOS"), Br().toString(s.total, 'f', 2), true},
                       {50 + metade, metade, QStringLiteral("VALOR DO ISS"), Br().toString(s.iss, 'f', 2), true}});
    return y + 1;
}

// The remarks box runs from 6 to 28 in a band of fixed height 30; the text wraps to the page width
// and the band does not grow with it.
void DesenhaOutrasInformacoes(report::Report& r, double l, const LinhaDaNota& n)
{
    report::Band& adicionais = r.AddBand(report::BandKind::Summary, QStringLiteral("Observacoes"), 30);
    Folha a(adicionais);
    a.Secao(2, QStringLiteral("OUTRAS INFORMAÇÕES"));
    a.Texto(0, 6, l, 22, n.Txt(20), 7.5, false, Qt::AlignLeft | Qt::AlignTop).SetWordWrap(true);
}

} // namespace

// Follows the same sequence as the NF-e copy, but the services are read before the head is drawn
// because the head prints their totals. Without instalments the sections start at 39, 60 and 71
// and the head closes at 89.
std::unique_ptr<Conferencia> ConferenciaNFSe(const NotaImpressao& nota, LogoDasConferencias& logo)
{
    auto c = std::make_unique<Conferencia>();
    const LinhaDaNota n = LeCabecalhoNFSe(nota.id);
    ServicosDaNota servicos = LeServicos(nota.id);
    // Only the row source changes owner here; the two totals remain in `servicos`, which
    // DesenhaValoresNFSe still reads below.
    c->itens = std::move(servicos.itens);

    report::Report& r = c->relatorio;
    Folha f = CabecalhoA4(r, QStringLiteral("Conferência NFS-e %1").arg(nota.numero));
    const double l = r.Page().PrintableWidth();
    DesenhaCabecalhoNFSe(f, l, logo.Imagem(), nota, n);
    double y = DesenhaTomador(f, 39, l, n);
    y = DesenhaParcelas(f, y, l, nota.id) + 1;
    y = DesenhaValoresNFSe(f, y, l, n, servicos);
    f.FechaCabecalho(y, l, QStringLiteral("DISCRIMINAÇÃO DOS SERVIÇOS"));
    // The field names must match those LeServicos gives its row source. The fixed columns add up
    // to 115, the amount taken off the page width for the description.
    DesenhaItens(r, {{"DESCRICAO", "DESCRIÇÃO", l - 115, false},
                     {"UNIDADE", "UNID.", 12, false},
                     {"QUANTIDADE", "QTD.", 22, true},
                     {"VALOR_UNITARIO", "VLR. UNIT.", 27, true},
                     {"ALIQUOTA_ISS", "ALÍQ. ISS", 22, true},
                     {"VALOR_TOTAL", "VLR. TOTAL", 32, true}});
    DesenhaOutrasInformacoes(r, l, n);
    r.SetDataSource(c->itens.get());
    return c;
}

} // namespace ne::edoc::impressao
