#pragma once
// The one-page invoice layouts as tables: each layout is its page map (the
// fixed fields of the header and of the totals and carrier blocks), its item
// columns, how it prints the payables, the amount in words and the
// observation, its engine set-up, item limit and company routes. One
// composition prints them all, in the common flow of the print exports:
// routing, the invoice query, set-up and Abrir, header, payables, items, the
// limit, observation, totals, the page's end with the set-up dialog the first
// time, Fechar and the mark.
#include "printing/print_frame.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace ne::data {
class DataSet;
}

namespace ne::printing {

enum class Formato {
    Texto,
    SeHouver,        // text, nothing written when it is empty
    SemAcentos,      // text without accents
    Direita5,        // text right-aligned to 5
    CnpjCpf,         // MascaraCnpjCpf
    Valor,           // "###,###,##0.00"
    Valor10,         // the same, right-aligned to 10
    Valor7,          // the same, right-aligned to 7
    Quantidade,      // "00#.###"
    Quantidade10,    // "#,##0.00", right-aligned to 10
    Aliquota,        // "#0.0"
    Aliquota2,       // "##0.00"
    AliquotaInteira, // "#0"
    Numero6,         // "000000"
    Mascara,         // the number in the field's own mask
    Percentual,      // the rate as a whole percent ("0%"); a null rate gives `mascara` of zero
};

// One text of the page: a column of the query (or of the layout's own
// values) or a fixed text, at a line and column (the line of an item column
// is the item's).
struct Campo {
    int linha = 0;
    int coluna = 0;
    const char* campo = nullptr;  // null: `fixo`
    Formato formato = Formato::Texto;
    report::TiposFonte estilo = 0;
    int corte = 0;                // the first characters only; 0: whole
    bool soPositivo = false;      // a number written only when greater than 0
    const char* fixo = nullptr;
    const char* mascara = nullptr;  // Mascara, Percentual
    int direita = 0;              // right-aligned to this width; 0: as it is
};

inline Campo Fixo(int linha, int coluna, const char* texto, report::TiposFonte estilo = 0)
{
    return {linha, coluna, nullptr, Formato::Texto, estilo, 0, false, texto};
}
// An item column whose number is written only when greater than 0.
inline Campo SePositivo(int coluna, const char* campo, Formato formato, report::TiposFonte estilo = 0)
{
    return {0, coluna, campo, formato, estilo, 0, true};
}
// A number in its own mask, right-aligned to `direita` (0: as it is).
inline Campo ComMascara(int linha, int coluna, const char* campo, const char* mascara, int direita = 0)
{
    return {linha, coluna, campo, Formato::Mascara, 0, 0, false, nullptr, mascara, direita};
}
// A number in its own mask, right-aligned, written only when greater than 0.
inline Campo SePositivoComMascara(int coluna, const char* campo, const char* mascara, int direita)
{
    return {0, coluna, campo, Formato::Mascara, 0, 0, true, nullptr, mascara, direita};
}
// A rate as a whole percent ("12%"), right-aligned to `direita`; a null rate
// gives `mascaraDoNulo` of zero ("###%" gives the sign alone).
inline Campo Taxa(int coluna, const char* campo, const char* mascaraDoNulo, int direita)
{
    return {0, coluna, campo, Formato::Percentual, 0, 0, false, nullptr, mascaraDoNulo, direita};
}
// A text right-aligned to `direita`.
inline Campo ADireita(int linha, int coluna, const char* campo, int direita)
{
    return {linha, coluna, campo, Formato::Texto, 0, 0, false, nullptr, nullptr, direita};
}

// The tax totals of the forms that box them in two rows of five: the ICMS
// base, the ICMS, two boxes "0,00" and the products' total (right-aligned)
// on the first row; the freight, two boxes "0,00", the IPI and the invoice's
// total (right-aligned) on the second. `colunas` are the five boxes' columns.
std::vector<Campo> Totais(int linhaIcms, int linhaFrete, const std::array<int, 5>& colunas);
// The item columns of the forms that print the material's code, its
// description (the first 40 characters) and unit, then its quantity, unit
// value, total and ICMS rate, each only when greater than 0. `colunas` are
// the seven columns, in that order.
std::vector<Campo> ColunasItem(const std::array<int, 7>& colunas);
// One row of the carrier block: its line and its four boxes' columns.
struct LinhaTransportadora {
    int linha;
    std::array<int, 4> colunas;
};
// The carrier block of the forms that box it in three rows of four: the
// carrier's name, the freight type, the truck's plate (condensed) and the
// CNPJ/CPF; its address, city, state and registration; the volumes, their
// species and the gross and net weights (right-aligned).
std::vector<Campo> Transportadora(const LinhaTransportadora& nome, const LinhaTransportadora& endereco,
                                  const LinhaTransportadora& volumes);
// The same fixed text at each (line, column): the starred boxes of a page
// that continues.
std::vector<Campo> Estrelas(const char* texto, std::initializer_list<std::pair<int, int>> posicoes);
// The fields of `primeiros` followed by those of `seguintes`.
std::vector<Campo> Junta(std::vector<Campo> primeiros, std::initializer_list<Campo> seguintes);
std::vector<Campo> Junta(std::vector<Campo> primeiros, const std::vector<Campo>& seguintes);

// Where the payable titles of species 'TIT' go.
struct PosicaoTitulo {
    int linha;
    int colunaNumero;
    int colunaVencimento;
    int colunaValor;  // right-aligned to 10
};
struct Titulos {
    enum class Forma {
        Nenhum,
        Posicoes,      // one position per title, in order; titles beyond them are not printed
        LadoALado,     // "number  due  value" side by side from `linha`, a new line past `margem`
        TextoCorrido,  // "number - due - value" of every title as one text at `linha`, `coluna`
    };
    Forma forma = Forma::Nenhum;
    std::vector<PosicaoTitulo> posicoes;
    // Posicoes: lines counted from the last line of the amount in words (0 = that line).
    bool abaixoDoExtenso = false;
    int linha = 0;
    int coluna = 0;
    int margem = 0;
};

// The invoice total in capitals without accents, cut in slices of `largura`;
// each slice that is not empty on the next line from `linha`.
struct Extenso {
    int linha = 0;
    int coluna = 0;
    int largura = 80;
    int fatias = 0;  // 0: not printed
};

struct Itens {
    int linhaAntes = 0;  // the first item goes on the line after it
    std::vector<Campo> colunas;
};

struct Observacao {
    enum class Forma {
        // Slices after the last item; each one not empty takes a line and
        // counts in the item limit with the items.
        FatiasAposItens,
        // Slices on fixed lines, also when empty, the last trimmed; not counted.
        LinhasFixas,
        // The text's own lines after the last item, whole; not counted.
        LinhasDoTexto,
    };
    Forma forma = Forma::FatiasAposItens;
    int coluna = 0;
    int largura = 80;
    int fatias = 3;
    bool emUmaLinha = true;   // the lines joined by TextoEmUmaLinha before slicing
    int linhasEmBranco = 0;   // between the last item and the observation
    int primeiraLinha = 0;    // LinhasFixas
    const char* campo = "OBSERVACOES";
};

// A form that continues on further pages instead of refusing long invoices:
// a page holds `capacidade` item lines below the header; a full page ends
// with the carry-forward line of the running total and asterisks in its
// totals and carrier boxes, and the next page repeats the header and opens
// with the brought-forward line. The last item moves to a new page with the
// observation when both do not fit.
struct Continuacao {
    int capacidade = 25;
    int colunaTransporte = 10;
    const char* aTransportar = "A TRANSPORTAR....           ";
    const char* deTransporte = "DE TRANSPORTE....           ";
    std::vector<Campo> asteriscos;    // the boxes of a page followed by another
    std::vector<Campo> ultimaPagina;  // the fields only the last page shows, after the footer
};

// Whose name and address head the page.
enum class Contraparte {
    FornecedorDaNota,  // the entity of the invoice's supplier
    ClienteDaNota,     // the entity of the invoice's client code
    ClienteDoDono,     // the client and carrier of the caller's current invoice (NotaDoDono)
};

struct LayoutNota {
    QString tag;  // program tag of the queries and of the mark
    Contraparte contraparte = Contraparte::FornecedorDaNota;
    bool valorUnitarioDoItem = false;  // the item's VALOR_UNITARIO rather than VALOR_UNITARIO_ITEM
    ConfiguracaoMotor motor;
    int limite = 0;
    std::vector<RotaEmpresa> rotas;
    bool setupAposAbrir = false;  // the set-up dialog right after Abrir; a cancel prints nothing
    std::vector<Campo> cabecalho;
    Titulos titulos;
    Extenso extenso;
    Itens itens;
    Observacao observacao;
    std::vector<Campo> rodape;
    std::optional<Itens> segundaLista;  // the items again, in the stub
    // Values of the layout's own, read by the page map by name before the
    // query's columns (the printed number, a conditional mark).
    std::function<QVariantMap(const data::DataSet& nota)> valoresProprios;
    std::optional<Continuacao> continuacao;  // continuous form: no limit, header on every page
};

// The values one page map reads: the layout's own first, then the row's.
class Fonte {
public:
    explicit Fonte(const data::DataSet& linha, QVariantMap proprios = {});
    QString Texto(const char* campo) const;
    double Numero(const char* campo) const;
    bool Nulo(const char* campo) const;

private:
    const data::DataSet& linha_;
    const QVariantMap proprios_;
};

// Writes one field of the page map at `linha` (a fixed field's own line, or
// the item's), unless its value is one the form leaves blank.
void EscreveCampo(ITextPrintEngine& motor, const Campo& campo, int linha, const Fonte& fonte);
void EscreveCampos(ITextPrintEngine& motor, const std::vector<Campo>& campos, const Fonte& fonte);
// The observation on its fixed lines, or its own lines after the last item
// (LinhasFixas and LinhasDoTexto).
void EscreveObservacao(ITextPrintEngine& motor, const Observacao& observacao, const Fonte& nota, int ultimaLinhaItens);

void ImprimeLayout(const LayoutNota& layout, QObject* owner, void* printEngine, double sequencialNotaEntrada);

// Registers a layout on core's road of print layouts under its routine's
// name ("ImprimeNotaEntradaMarqueb") when the library loads.
class RegistroLayout {
public:
    RegistroLayout(const QString& rotina, const LayoutNota& (*descricao)());
};

} // namespace ne::printing
