#pragma once
// The screen rules of the payment-method form as a view model: for the
// paying bank (and its layout), the payment kind, the FGTS flag and whether
// the row is new, which bank tab and which sub-tab of payment family apply,
// whether the payee panels show, whether the slip field grid or the tax slip
// layout is needed, which PIX fields can be edited, the caption of the tax
// period, and which columns the rules write. The form only applies it.
#include "payables/payment_methods/formas_lancamento.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace ne::payments {

// The families of payment kinds; each is one sub-tab of a bank tab.
enum class SubAba {
    Credito,            // credit to an account, DOC, TED, transfers
    Boleto,             // settlement of a bank slip
    Tributo,            // tax without bar code
    Ipva,               // vehicle tax
    ContasCodigoBarras, // utility bills and taxes with a collection bar code
    Pix,
    DDA,                // Bradesco PAGFOR slip tracking
    ChequeOp,           // Bradesco PAGFOR cheque / payment order
};

struct EntradaTela {
    int banco = 0;                 // CODIGO_BANCO_MODALIDADE
    QString leiautePagfor;         // the paying bank's layout
    QString modalidade;            // MODALIDADE_PAGAMENTO
    bool pagamentoFgts = false;    // PAGAMENTO_FGTS = 1
    bool inserindo = false;
    double bancoFornecedor = 0;    // CODIGO_BANCO_FORNECEDOR
    bool temFavorecido = false;    // the payable has a separate payee
    // The kind the defaults were last applied for on this row (empty on its
    // first show).
    QString modalidadeAnterior;
};

struct Tela {
    // objectName of the bank tab; empty when the bank has none.
    QString abaBanco;
    // The sub-tab made active and the sub-tabs shown; nothing when the kind
    // is not one of the bank's (the form keeps what it showed).
    std::optional<SubAba> subAba;
    std::set<SubAba> subAbasVisiveis;
    QString legendaSubAba;
    // Payee name panel, payee person type and CNPJ/CPF panel.
    bool favorecidoVisivel = true;
    bool dadosFavorecidoVisiveis = true;
    bool gradeBoleto = false;          // rebuild the slip field grid
    bool leiauteCodigoBarras = false;  // put the collection sub-tab on "Código de Barra"
    bool painelFgts = false;
    bool chavePixEditavel = false;
    bool qrCodePixEditavel = false;
    bool camaraCompensacaoEditavel = true;
    bool bancoFornecedorEditavel = true;
    bool agenciaFornecedorEditavel = true;
    bool contaFornecedorEditavel = true;
    bool finalidadeEditavel = true;
    bool valorEditavel = true;
    // Bradesco PAGFOR credits: the balance-check hour, the document kind,
    // and the DOC/TED panel (type of DOC/TED, its purpose and account type).
    bool horaConsultaVisivel = false;
    bool tipoDocumentoVisivel = false;
    bool painelDocTed = false;
    bool painelInss = false;           // the INSS payment code (HSBC federal taxes)
    bool painelDDA = false;            // currency, free field ... of a DDA slip
    // Which tax fields the kind asks for, when the bank says so for its
    // tax kinds (the form's bank defaults otherwise).
    struct PaineisTributo {
        bool exercicio = true, parcela = false, receita = false, outrasEntidades = false, inscricaoEstadual = false,
             dividaAtiva = false, honorario = false, codigoPagamento = false, tipoDocumento = false;
        std::optional<bool> referenciaHabilitada;  // unset: unchanged
        bool referenciaVisivel = true;             // the reference number
    };
    std::optional<PaineisTributo> paineisTributo;
    bool painelObservacao = false;     // the payable's electronic-payment remark (Santander credits)
    QString legendaExercicio;          // empty: unchanged
    int tamanhoExercicio = 0;          // 0: unchanged
    // Columns the rules write, in order.
    std::vector<Atribuicao> valores;
    // The kind the defaults were applied for (to pass back next time).
    QString modalidadeAplicada;
};

// The tab of the paying bank; empty for a bank without one.
QString AbaDoBanco(int banco, const QString& leiautePagfor);

Tela RegrasTela(const EntradaTela& entrada);

// What the form's handlers ask of the paying bank besides its tab, for one
// bank, layout and payment kind.
struct RegrasBanco {
    bool bancoAntesDoCodigo = false;       // the slip's issuing bank is typed before its code
    bool codigoVerificadoAoSair = false;   // a slip code is checked when its field is left
    bool finalidadeDocPeloTipoConta = false;  // choosing an account type fills an empty DOC purpose ("20")
    bool painelCitibank = false;           // the branch of the Citibank layout
    bool camaraDefinePix = false;          // clearing chamber 009 means a PIX payment
    bool ipvaDpvat = false;                // the vehicle-tax instalments offer DPVAT
    bool ipvaParcelas = false;             // ... and the single or numbered instalments
    bool ipvaNovoRenavam = false;          // the vehicle tax takes the new registry number
    bool pixNoCadastroFornecedor = false;  // updating the supplier takes the PIX key as well
    std::optional<int> bancoDoFornecedor;  // the only bank the supplier's account may be in
    bool chavePixDoFornecedor = false;     // a PIX transfer starts from the supplier's key
    bool valorDocumentoDoCodigo = false;   // a collection code's value is the document's too
    bool pixSomenteTransferencia = false;  // chamber 009 only for PIX transfers, with type and key
    bool verificaPix = false;              // a PIX row's fields are checked on save
    bool pixExigeTipoConta = false;        // ... the account type among them
    bool codigoBarraSomenteBoleto = false; // kinds other than slips keep no bar code
    bool tributoExigeCodigo = false;       // taxes by collection code demand code and dates
};

RegrasBanco RegrasDoBanco(int banco, const QString& leiautePagfor, const QString& modalidade);

// Whether `codigo` is one of the comma-separated codes of `lista`: whole
// codes, so "1" is not in "10, 11".
bool CodigoNaLista(const QString& codigo, const QString& lista);

} // namespace ne::payments
