#pragma once
// The configuration of one PIX operation against a PSP: who receives
// (name, city, state, postal code, merchant category), the software house's
// automation data, the proxy, the time-out, the environment and the log
// (level and file, or a handler); and the BR Codes this receiver offers,
// static (a key) or dynamic (a location at the PSP).
#include <QString>

#include <functional>
#include <stdexcept>

namespace ne::payments::pix {

// Configuration and data errors of the PIX client.
class EPixException : public std::runtime_error {
public:
    explicit EPixException(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) {}
    virtual QString Classe() const { return QStringLiteral("EACBrPixException"); }
    QString Mensagem() const { return QString::fromUtf8(what()); }
};
// HTTP errors of the PIX client (token, transport, addresses).
class EPixHttpException : public EPixException {
public:
    using EPixException::EPixException;
    QString Classe() const override { return QStringLiteral("EACBrPixHttpException"); }
};
// Errors of a concrete PSP.
class EPspException : public EPixException {
public:
    using EPixException::EPixException;
    QString Classe() const override { return QStringLiteral("EACBrPSPException"); }
};

enum class TipoChave { Nenhuma, Email, CPF, CNPJ, Celular, Aleatoria };
// The kind of a PIX key (trimmed first): CPF or CNPJ with right check
// digits, +55 and 11 digits, an e-mail address, the 8-4-4-4-12 random key.
TipoChave DetectaTipoChave(const QString& chave);

enum class Ambiente { Teste, Producao, PreProducao };

class Recebedor {
public:
    void SetNome(const QString& nome);      // trimmed, first 25, no accents
    void SetCidade(const QString& cidade);  // trimmed, first 15, no accents
    void SetUF(const QString& uf);          // a Brazilian state code or empty
    void SetCEP(const QString& cep);        // digits only
    void SetCodCategoriaComerciante(int mcc);  // 0 or 100..9999
    const QString& Nome() const { return nome_; }
    const QString& Cidade() const { return cidade_; }
    const QString& UF() const { return uf_; }
    const QString& CEP() const { return cep_; }
    int CodCategoriaComerciante() const { return mcc_; }

private:
    QString nome_, cidade_, uf_, cep_;
    int mcc_ = 0;
};

struct DadosAutomacao {
    QString cnpjSoftwareHouse, nomeSoftwareHouse, nomeAplicacao, versaoAplicacao;
};

struct Proxy {
    QString host, port, user, pass;
};

class PixCDLoc {
public:
    Recebedor recebedor;
    DadosAutomacao dadosAutomacao;
    Proxy proxy;
    int timeOutMs = 90000;
    Ambiente ambiente = Ambiente::Teste;
    QString arqLog;
    int nivelLog = 1;
    // Sees every line first; setting `tratado` keeps it out of the file.
    std::function<void(const QString& linha, bool& tratado)> quandoGravarLog;

    // Appends "dd/mm/yy hh:nn:ss:zzz - " + line to the log file (Latin-1)
    // when the level allows it. Callers never pass a secret in the clear.
    void RegistrarLog(const QString& linha, int nivel = 1) const;

    // "Nome do Recebedor não informado", "Cidade do Recebedor não informada"
    // (one per line) raise; the code is logged after three blanks.
    QString GerarQRCodeDinamico(const QString& location, const QString& txid = {}, double valor = 0) const;
    // Also "Chave Pix não informada" and "Chave Pix inválida".
    QString GerarQRCodeEstatico(const QString& chavePix, const QString& infoAdicional = {}, const QString& txid = {},
                                double valor = 0) const;

    // Logs the error at level 1 as its class and message, then raises it.
    template <typename E>
    [[noreturn]] void Falha(const E& erro) const
    {
        RegistrarLog(erro.Classe() + QStringLiteral(": ") + erro.Mensagem());
        throw erro;
    }
};

} // namespace ne::payments::pix
