#include "payments/pix_cd_loc.h"

#include "core/string_utils.h"
#include "payments/pix_brcode.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace ne::payments::pix {
namespace {

bool SoDigitos(const QString& texto)
{
    return !texto.isEmpty() && std::all_of(texto.begin(), texto.end(), [](QChar c) { return c.isDigit(); });
}

QString Cortado(const QString& texto, int tamanho)
{
    return core::RemoveAcentos(texto.trimmed().left(tamanho)).trimmed();
}

DadosBrCode DadosDoRecebedor(const Recebedor& r, const QString& txid, double valor)
{
    return DadosBrCode{r.Nome(), r.Cidade(), r.CEP(), r.CodCategoriaComerciante(), valor, txid};
}

} // namespace

TipoChave DetectaTipoChave(const QString& chave)
{
    const QString k = chave.trimmed();
    if (k.size() == 11 && SoDigitos(k) && core::ValidaCPF(k))
        return TipoChave::CPF;
    if (k.size() == 14 && SoDigitos(k) && core::ValidaCNPJ(k))
        return TipoChave::CNPJ;
    if (k.size() == 14 && k.startsWith(QStringLiteral("+55")) && SoDigitos(k.mid(3)))
        return TipoChave::Celular;
    if (k.contains(u'@')) {
        static const QRegularExpression email(QStringLiteral(
            R"(^[A-Za-z0-9.!#$&'*+/=?^_`{|}~-]+@[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$)"));
        return email.match(k).hasMatch() && k.size() <= 77 ? TipoChave::Email : TipoChave::Nenhuma;
    }
    static const QRegularExpression aleatoria(
        QStringLiteral(R"(^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$)"));
    if (aleatoria.match(k).hasMatch())
        return TipoChave::Aleatoria;
    return TipoChave::Nenhuma;
}

void Recebedor::SetNome(const QString& nome)
{
    nome_ = Cortado(nome, 25);
}

void Recebedor::SetCidade(const QString& cidade)
{
    cidade_ = Cortado(cidade, 15);
}

void Recebedor::SetUF(const QString& uf)
{
    static const QStringList ufs = QStringLiteral("AC AL AP AM BA CE DF ES GO MA MT MS MG PA PB PR PE PI RJ RN RS RO "
                                                  "RR SC SP SE TO")
                                       .split(u' ');
    const QString valor = uf.trimmed().toUpper();
    if (!valor.isEmpty() && !ufs.contains(valor))
        throw EPixException(QStringLiteral("UF inválida: %1").arg(uf.trimmed()));
    uf_ = valor;
}

void Recebedor::SetCEP(const QString& cep)
{
    cep_ = core::SomenteNumeros(cep);
}

void Recebedor::SetCodCategoriaComerciante(int mcc)
{
    if (mcc != 0 && (mcc < 100 || mcc > 9999))
        throw EPixException(QStringLiteral("MCC fora da Faixa, 0100-9999"));
    mcc_ = mcc;
}

void PixCDLoc::RegistrarLog(const QString& linha, int nivel) const
{
    bool tratado = false;
    if (quandoGravarLog)
        quandoGravarLog(linha, tratado);
    if (tratado || nivelLog < nivel || arqLog.trimmed().isEmpty())
        return;
    QFile arquivo(arqLog.trimmed());
    if (!arquivo.open(QIODevice::Append))
        return;  // a log that cannot be written does not stop the payment
    const QString carimbo = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy HH:mm:ss:zzz"));
    arquivo.write((carimbo + QStringLiteral(" - ") + linha + u'\n').toLatin1());
}

QString PixCDLoc::GerarQRCodeDinamico(const QString& location, const QString& txid, double valor) const
{
    QString chamada = QStringLiteral("GerarQRCodeDinamico( ") + location;
    if (!txid.isEmpty())
        chamada += QStringLiteral(", ") + txid;
    if (valor > 0)
        chamada += QStringLiteral(", ") + QString::number(valor, 'f', 2);
    RegistrarLog(chamada + QStringLiteral(" )"));
    QString erros;
    if (recebedor.Nome().isEmpty())
        erros += QStringLiteral("Nome do Recebedor não informado\n");
    if (recebedor.Cidade().isEmpty())
        erros += QStringLiteral("Cidade do Recebedor não informada\n");
    if (!erros.isEmpty())
        Falha(EPixException(erros));
    const QString codigo = BrCodeDinamico(DadosDoRecebedor(recebedor, txid, valor), location);
    RegistrarLog(QStringLiteral("   ") + codigo);
    return codigo;
}

QString PixCDLoc::GerarQRCodeEstatico(const QString& chavePix, const QString& infoAdicional, const QString& txid,
                                      double valor) const
{
    RegistrarLog(QStringLiteral("GerarQRCodeEstatico( %1, %2, %3, %4 )")
                     .arg(QString::number(valor, 'f', 2), chavePix, infoAdicional, txid));
    QString erros;
    if (recebedor.Nome().isEmpty())
        erros += QStringLiteral("Nome do Recebedor não informado\n");
    if (recebedor.Cidade().isEmpty())
        erros += QStringLiteral("Cidade do Recebedor não informada\n");
    if (chavePix.trimmed().isEmpty())
        erros += QStringLiteral("Chave Pix não informada\n");
    else if (DetectaTipoChave(chavePix) == TipoChave::Nenhuma)
        erros += QStringLiteral("Chave Pix inválida\n");
    if (!erros.isEmpty())
        Falha(EPixException(erros));
    const QString codigo = BrCodeEstatico(DadosDoRecebedor(recebedor, txid, valor), chavePix, infoAdicional);
    RegistrarLog(QStringLiteral("   ") + codigo);
    return codigo;
}

} // namespace ne::payments::pix
