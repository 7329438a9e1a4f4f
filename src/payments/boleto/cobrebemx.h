#pragma once
// Accounts that print their slips through the outside COM slip component:
// what the road hands it (the account with its e-mail and image defaults,
// one payment document per title) behind a small contract of ours, so the
// road is the same whatever implements it. No implementation talks to the
// component here; tests record what the road hands over.
#include "platform/data/database.h"
#include "platform/util/decimal.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace ne::payments::boleto {

struct ContaCobreBemX {
    QString CodigoAgencia, NumeroContaCorrente, CodigoCedente;
    QString InicioNossoNumero, FimNossoNumero, ProximoNossoNumero;
    // E-mail defaults; the SMTP user and password come from the
    // installation's settings and go nowhere but to the component.
    QString SmtpServidor;
    int SmtpPorta = 25;
    QString SmtpUsuario, SmtpSenha, URLImagensCodigoBarras, URLLogotipo;
    QString Assunto, EmailFromEndereco, EmailFromNome;
    int FormaEnvio = 0;
    // The printed slip.
    QString LayoutBoleto, HTMLReciboPersonalizado, CaminhoImagensCodigoBarras, ArquivoLogotipo;
    int MargemSuperior = 3;
};

struct DocumentoCobreBemX {
    QString NumeroDocumento, NomeSacado, CNPJSacado, CPFSacado, EnderecoSacado, BairroSacado, CidadeSacado,
        EstadoSacado, CepSacado;
    QString DataDocumento, DataVencimento, DataProcessamento;  // "dd/mm/yyyy"
    Decimal ValorDocumento, ValorJurosDiaAtraso, PercentualJurosDiaAtraso, valorMultaAtraso, PercentualMultaAtraso;
    Decimal ValorDesconto, ValorOutrosAcrescimos;
    QString Demonstrativo, InstrucoesCaixa;
    QString EmailSacadoNome, EmailSacadoEndereco;
    bool Imprime = false, EnviaEmail = false, GravaRemessa = false;
    QString NossoNumero;
    bool CalculaDacNossoNumero = false;
};

// The contract the COM component is reached through.
class ComponenteCobreBemX {
public:
    virtual ~ComponenteCobreBemX() = default;
    virtual void ConfiguraConta(const ContaCobreBemX& conta) = 0;
    // The length of the account's nosso-número mask.
    virtual int MascaraNossoNumero() const = 0;
    virtual void LimpaDocumentos() = 0;
    virtual void AdicionaDocumento(const DocumentoCobreBemX& documento) = 0;
    virtual void ImprimeBoletosSemPreview() = 0;
};

// What the road reads besides the selection row.
struct ParametrosCobreBemX {
    QString caminhoImagens;            // the financial parameters' image folder
    QVariantMap agencia;               // CODIGO_AGENCIA_DEFAULT, DIGITO_AGENCIA_DEFAULT
    QString calculoMora, calculoMulta; // the configuration's methods
    QString numeroBoletoTitulo;        // for bank 104 without its first character
    int descontoAbatimentoBoleto = 0;  // the sales parameters' flag
    QString htmlBoleto;                // the bank's own receipt layout, empty when none
    QString instrucoesCaixa;           // the template with its placeholders replaced
    bool instrucoesTemAbatimento = false;  // the template had <valor abatimento>
};

// Raises BoletoRecusado "É necessário informar o caminho das imagens nos
// Parâmetros Financeiro!" without an image folder.
ContaCobreBemX configurarContaCobreBemX(const QVariantMap& linha, const ParametrosCobreBemX& parametros);
// Raises BoletoRecusado "Nosso Número em branco ou Inválido (...)" for a
// blank, zero or non-numeric number.
DocumentoCobreBemX montarDocumentoCobreBemX(const QVariantMap& linha, const ParametrosCobreBemX& parametros,
                                            int mascaraNossoNumero);
// The bank's own HTML receipt layout; empty when it has none.
QString buscarHtmlBoletoCobreBemX(data::Database& db, int codigoBanco);
// Configures the account, adds the title's document and prints it.
void imprimirBoletoCobreBemX(ComponenteCobreBemX& componente, const QVariantMap& linha,
                             const ParametrosCobreBemX& parametros);

} // namespace ne::payments::boleto
