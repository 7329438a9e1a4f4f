#pragma once
// The closing blocks of sanitary certificates and transit guides: note
// numbers, series, totals, degrees, shipper and consignee, transport, seal,
// copies, place and date, each firm's form at its own positions. The
// positions are tables (line, column after the routine's offset Col, and
// when the item prints), one per block and per billing method.
#include "platform/report/text_print.h"

#include <QDate>
#include <QString>

#include <vector>

namespace ne::printing {

enum class BlocoFechamento {
    CertificadoSanitario,            // the Tevrin firm's certificate
    GuiaTransitoTevrin,
    GuiaTransitoTevrinHarlowick,     // the Tevrin plant at Harlowick
    CertificadoSanitarioDunmarrow,
    GuiaTransitoDunmarrow,
    GuiaTransitoHalvenor,
};

// What a block prints, as the certificate form holds it when the customer
// routine calls the block.
struct DadosFechamento {
    QString notas;                 // NOTAS of the item query
    QString serie;
    double totalPeso = 0;
    double totalQuantidade = 0;
    QString grau1, grau2;
    QString pontoEmbarque, remetente, embarcador;
    QString estabelecimentoOrigem; // of the item query
    QString sif;                   // the establishment's inspection number typed
    QString estabelecimentoDigitado;
    QString cidadeEmpresa, nomeEmpresa;  // of the NF-e being printed
    bool imprimeDiversos = false;
    QString consignatarioIni;
    QString destino;               // DESTINO of the item query
    QString meioTransporte;
    QString horaLacre, numeroLacre;
    int vias = 0;
    QString cidade;                // CIDADE of the item query
    QDate hoje;                    // the print date
    QDate emissao;                 // the note's issue date (Halvenor)
    bool dadosLigados = false;     // IMPRIME_DADOS_CERTIFICADO = 1
    bool metodoC = false;          // calculo_faturamento = METODO_C
    int col = 0;
};

// The items of the blocks.
enum class ItemFechamento {
    Notas, Serie, Peso, Quantidade, Graus, PontoEmbarque, Remetente, Embarcador, Embarcador35, Origem,
    OrigemHalvenor, CidadeEmpresa, NomeEmpresa, NomeEmpresa35, TextoFirma, Registro, Consignatario, Transporte,
    Destino, HoraLacre, NumeroLacre, Vias, Local, Dia, Mes, Ano, AnoCurto,
};

// When an item of a table prints.
enum class QuandoImprime { Sempre, DadosLigados, DadosDesligados, Diversos, NaoDiversos };

struct PosicaoFechamento {
    ItemFechamento item;
    int linha;
    int coluna;  // after Col
    QuandoImprime quando = QuandoImprime::Sempre;
};

// The table of a block for a billing method (C or any other).
const std::vector<PosicaoFechamento>& TabelaFechamento(BlocoFechamento bloco, bool metodoC);

// The fixed texts of each firm's form (settings): its name, and the
// plant's inspection registration.
QString TextoFirma(BlocoFechamento bloco);
QString RegistroFirma(BlocoFechamento bloco);

// The text of an item as the block prints it.
QString TextoItem(ItemFechamento item, BlocoFechamento bloco, const DadosFechamento& dados);

// Prints the block on the open engine, in the order of its table.
void ImprimeFechamento(BlocoFechamento bloco, const DadosFechamento& dados, ne::report::ITextPrintEngine& engine);

} // namespace ne::printing
