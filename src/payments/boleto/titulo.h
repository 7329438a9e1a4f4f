#pragma once
// The bank slip of one receivable title: who receives (the beneficiary and
// its account), who pays, the guarantor, dates, values and instructions, and
// what is made of them: the 44-digit bar code, its 47-digit typeable line and
// the printed slip. The PIX part (request and answer) is the PIX title's.
#include "payments/pix_titulo.h"
#include "platform/util/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace ne::payments::boleto {

// A slip that cannot be built (a bank without a layout here, a number that
// does not fit its field); the message is the one the user sees.
class BoletoRecusado : public std::runtime_error {
public:
    explicit BoletoRecusado(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem)
    {
    }
    const QString& Mensagem() const { return mensagem_; }

private:
    QString mensagem_;
};

enum class TTipoInscricao { tiPessoaFisica, tiPessoaJuridica };
enum class TAceiteDocumento { adSim, adNao };
enum class TImprimeComprovanteEntrega { aSim, aNao };
// Species of the document the slip charges, by the codes the banks use.
enum class TEspecieDocumento { edDuplicataMercantil = 9, edDuplicataMercantialIndicacao = 10, edFatura = 14 };

struct TgbEndereco {
    QString Rua, Complemento, Bairro, Cidade;
    QString Estado;  // 2 characters
    QString CEP;     // 8 digits
};

struct TgbBanco {
    QString Codigo;  // three digits, "237"
};

struct TgbContaBancaria {
    TgbBanco Banco;
    QString CodigoAgencia, DigitoAgencia, PostoAgencia, NumeroConta, DigitoConta;
    QString BancoCorrespondente, CodigoAgenciaCorrespondente, DigitoAgenciaCorrespondente;
    QString NumeroContaCorrespondente, DigitoContaCorrespondente;
    QString CIP, TipoConta, UsoBanco;
    QString TipoContrato, NumeroContrato, DigitoContrato;
    QString BoletoResponsabilidade = QStringLiteral("B");
    // The printed nosso número shows its check digit.
    bool ImprimirDigitoBoleto = false;
    // 1: the nosso número is stored without its check digit, which the
    // bank's rule computes; otherwise it is stored whole and used as it is.
    int NossoNumeroRegraPadrao = 0;
};

struct TgbPessoa {
    TTipoInscricao TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    QString NumeroCPFCGC, Nome, RazaoSocial;
    TgbEndereco Endereco;
    TgbContaBancaria ContaBancaria;
    QString EnderecoCedente;
};

struct TgbCedente : TgbPessoa {
    QString CodigoConvenio, IdentificacaoEmpresa, CodigoEmpresaBanco, CodigoCedente, DigitoCodigoCedente;
    QString LinhaDigitavelRecibPagador;
    // Caixa's beneficiary codes of seven digits, which take the place of the
    // six-digit code and its digit in the free field.
    bool Cedente7posicoes = false;
};

// The bar code and its typeable line, digits only.
struct TgbCodigoBarra {
    QString Codigo;          // 44 digits
    QString LinhaDigitavel;  // 47 digits
};

class TgbTitulo {
public:
    TgbCedente Cedente;
    TgbPessoa Sacado, SacadoAvalista;
    QString LocalPagamento, NossoNumero, NumeroDocumento, Carteira;
    TAceiteDocumento AceiteDocumento = TAceiteDocumento::adNao;
    TImprimeComprovanteEntrega ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aNao;
    TEspecieDocumento EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
    QDateTime DataProcessamento;
    QDate DataDocumento, DataVencimento, DataAbatimento, DataDesconto;
    Decimal ValorDocumento, ValorAbatimento, ValorDesconto, ValorMoraJuros, DescontoAbatimento;
    QStringList Instrucoes;
    QString Parcela, DataJuliana;
    int TipoIdentificadorBoleto = 4, CobrancaRegistrada = 1, GeraObsevacaoPadraoVariaveis = 0, TipoImpressaoBoleto = 0;
    pix::TituloPix Pix;

    pix::TEmissaoQrCode& EmissaoQrCode() { return Pix.EmissaoQrCode; }
    pix::TQrCodePIX& QRCodePix() { return Pix.QRCodePix; }
    const pix::TQrCodePIX& QRCodePix() const { return Pix.QRCodePix; }

    // The bar code of the bank the account names, with its typeable line.
    // Raises BoletoRecusado for a bank without a layout here and for a field
    // that does not fit.
    TgbCodigoBarra CodigoBarra() const;
    // The nosso número with its check digit, as the bank's rule gives it.
    QString NossoNumeroComDigito() const;
    // The nosso número as printed: with its digit when the account says so.
    QString NossoNumeroImpresso() const;
    // The slip's PIX location, through the PIX title.
    const pix::TQrCodePIX& GerarLocationPix() { return Pix.GerarLocationPix(); }
    // Writes the slip to a PDF in `pasta` (the temporary folder when empty),
    // named from the document number and `chaveTitulo`; `mensagens` are the
    // instruction lines printed in the instructions box. Returns the file's
    // path. Raises BoletoRecusado, writing nothing, when the slip cannot be
    // built.
    QString GerarPDF(const QString& chaveTitulo, const QStringList& mensagens, const QString& pasta = {}) const;
};

} // namespace ne::payments::boleto
