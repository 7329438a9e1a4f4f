#pragma once
// The homologation key of an account's slips: the 58 slip parameters the
// bank homologated, joined in a fixed order, stored enciphered, and the
// differences between the stored key and the parameters of today.
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <stdexcept>
#include <vector>

namespace ne::payments::boleto {

// Where the key's values come from: the slip data row (by column) and the
// few values read elsewhere.
struct OrigemChaveBoleto {
    QVariantMap boleto;
    QString imprimeComprovanteEntrega;  // financial parameters
    QString descontoAbatimentoBoleto;   // sales parameters
    QString dadosAgencia;               // the six agency values joined by "|"
    QString postoAgencia;
    QString observacaoBoleto;           // the bank's slip remark
};

// The key text of layout version 1: 58 values joined by "|", each as text,
// empty when null.
QString montarChaveBoleto(const OrigemChaveBoleto& origem);
// The label of each of the 58 positions, as the divergences name them.
const QStringList& RotulosChaveBoleto();

// The key cannot be enciphered or read: no cipher key set for the
// installation. The message names the setting, never a value.
class ChaveHomologacaoIndisponivel : public std::runtime_error {
public:
    ChaveHomologacaoIndisponivel();
    QString Mensagem() const;
};

// AES-256-GCM under the installation's key (NE_BOLETO_HOMOLOGACAO_CHAVE,
// or boleto/homologacao_chave of the settings file), with a version prefix,
// a fresh nonce and the tag. Raise ChaveHomologacaoIndisponivel when no key
// is set.
QString CifraChaveHomologacao(const QString& texto);
// Nothing when the text is not a key enciphered under this installation's
// key (tampered, another key, another format).
std::optional<QString> DecifraChaveHomologacao(const QString& cifrado);

struct DivergenciaHomologacao {
    QString campo, valorAntigo, valorNovo;
    friend bool operator==(const DivergenciaHomologacao&, const DivergenciaHomologacao&) = default;
};

struct ComparacaoChave {
    std::vector<DivergenciaHomologacao> divergencias;
    QString aviso;  // the warning the user sees, empty when none
};

// The stored values against today's, position by position; a different
// number of values is one divergence of the counts and a warning.
ComparacaoChave compararCamposChave(const QStringList& antigos, const QStringList& novos);
// The stored (enciphered) key against today's key text. A stored key that
// does not decipher is one divergence "CHAVE DE HOMOLOGAÇÃO ILEGÍVEL" with
// its warning, never a pass.
ComparacaoChave compararChaveBoleto(const QString& chaveGuardada, const QString& chaveAtual);

} // namespace ne::payments::boleto
