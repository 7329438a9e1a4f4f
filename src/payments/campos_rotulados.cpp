#include "payments/campos_rotulados.h"

namespace ne::payments {

void CriaCamposRotulados(QWidget* pai, data::DataSource* fonte, std::initializer_list<CampoRotulado> campos)
{
    for (const CampoRotulado& c : campos) {
        const QString nome = QString::fromLatin1(c.nome);
        (new ui::Label(pai, QStringLiteral("lb_") + nome, QString::fromUtf8(c.legenda)))
            ->SetBounds(c.esquerda, c.topo, std::max(c.largura + 40, 170), 18);
        *c.edit = new ui::DBEdit(pai, nome, fonte, QString::fromLatin1(c.campo));
        (*c.edit)->SetBounds(c.esquerda, c.topo + 20, c.largura, 24);
    }
}

} // namespace ne::payments
